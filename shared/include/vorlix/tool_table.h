// ToolTable: a deliverable's binding of the utility library's 41 entries.
//
// Each deliverable has one table for the whole process (Tools()), bound on first use
// (thread-safe): the library "tool" is loaded and each entry looked up by name. A missing library
// or name leaves the entry null; every operation below checks its entry and gives an empty
// result when the entry is missing or reports failure. The table releases the library at process
// exit (or when the deliverable is unloaded). Entries are called through the table:
// Tools()->CreateDirs(path).
#pragma once

#include <string>
#include <vector>

#include "tool.h"
#include "vorlix/library.h"

namespace vorlix {

// The utility library's entries in their fixed binding order.
#define VORLIX_TOOL_ENTRIES(X) \
  X(decltype(&::GetCurrentTempPath), GetCurrentTempPath)         \
  X(decltype(&::GetCurrentFilePath), GetCurrentFilePath)         \
  X(decltype(&::GetCurrentFileName), GetCurrentFileName)         \
  X(decltype(&::CreateDirs), CreateDirs)                 \
  X(decltype(&::ListDirs), ListDirs)                   \
  X(decltype(&::GetCurrentCPUNum), GetCurrentCPUNum)           \
  X(decltype(&::GetCurrentPageSize), GetCurrentPageSize)         \
  X(decltype(&::GetCurrentMemeory), GetCurrentMemeory)          \
  X(decltype(&::GetFilesSize), GetFilesSize)               \
  X(decltype(&::GetGUID), GetGUID)                    \
  X(decltype(&::GetStrFromGUID), GetStrFromGUID)             \
  X(decltype(&::GetLastErrorMessage), GetLastErrorMessage)        \
  X(decltype(&::SplitString), SplitString)                \
  X(decltype(&::GetFileVersion), GetFileVersion)             \
  X(decltype(&::GetHostTime), GetHostTime)                \
  X(decltype(&::GetTimeForFile), GetTimeForFile)             \
  X(decltype(&::GetTimeForNet), GetTimeForNet)              \
  X(decltype(&::SystemTimeToInt64), SystemTimeToInt64)          \
  X(decltype(&::Int64ToSystemTime), Int64ToSystemTime)          \
  X(decltype(&::UnCompress), UnCompress)                 \
  X(decltype(&::Compress), Compress)                   \
  X(decltype(&::CreateRadomStr), CreateRadomStr)             \
  X(decltype(&::CodeConvert), CodeConvert)                \
  X(decltype(&::GetIpByHostName), GetIpByHostName)            \
  X(decltype(&::StopProcessByName), StopProcessByName)          \
  X(decltype(&::StopProcessByPath), StopProcessByPath)          \
  X(decltype(&::CheckProcessByName), CheckProcessByName)         \
  X(decltype(&::CheckProcessByPID), CheckProcessByPID)          \
  X(decltype(&::OperaterService), OperaterService)            \
  X(decltype(&::ReplaceString), ReplaceString)              \
  X(decltype(&::DeleteFiles), DeleteFiles)                \
  X(decltype(&::SetConfig), SetConfig)                  \
  X(decltype(&::ReadConfig), ReadConfig)                 \
  X(decltype(&::ZipFilePath), ZipFilePath)                \
  X(decltype(&::UnZipFilePath), UnZipFilePath)              \
  X(decltype(&::StrToTime), StrToTime)                  \
  X(decltype(&::Regex), Regex)                      \
  X(decltype(&::LoadFileFromRecources), LoadFileFromRecources)      \
  X(decltype(&::LoadFile), LoadFile)                   \
  X(decltype(&::LoadFolder), LoadFolder)                 \
  X(decltype(&::AdjustProcessTokenPrivilege), AdjustProcessTokenPrivilege)
VORLIX_ENTRY_TABLE(ToolEntries, "tool", VORLIX_TOOL_ENTRIES);
static_assert(ToolEntries::kCount == 41, "the utility library has 41 entries");

class ToolTable : public Binding<ToolEntries> {
 public:
  using Binding::Binding;

  // The program folder ending in '/' (GetCurrentFilePath), or "".
  std::string FilePathText() const;
  // The program's file name without folder and extension (GetCurrentFileName), or "".
  std::string FileNameText() const;
  // The local time as text in the given GetHostTime format, or "".
  std::string HostTimeText(int format) const;
  // The system's message for an error code, or "".
  std::string ErrorText(int code) const;
  // `text` converted from `charset` to UTF-8 by CodeConvert, or "" when the conversion fails or
  // is missing.
  std::string ToUtf8(const std::string& text, const char* charset) const;
  // Appends the parts of `text` split at `delimiter` to `list` (SplitString semantics).
  void SplitText(const std::string& text, const char* delimiter, bool keepEmptyLast,
                 std::vector<std::string>& list) const;

 private:
  const ToolEntries& tool() const { return **this; }
};

// The deliverable's process-wide table, bound on first use.
const ToolTable& Tools();

}  // namespace vorlix
