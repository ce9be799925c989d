// ToolTable: a deliverable's binding of the utility library's 41 entries.
//
// Each deliverable has one table for the whole process (Tools()), filled on first use: the
// library "tool" is loaded and each name is looked up while its slot is still empty. A missing
// library or name leaves the slot null; every operation below checks its slot and gives an empty
// result when the entry is missing or reports failure. The table releases the library at process
// exit (or when the deliverable is unloaded).
//
// First use must happen before a second thread uses the table; afterwards it is read-only.
#pragma once

#include <string>
#include <vector>

#include "tool.h"

namespace vorlix {

struct ToolTable {
  // Slots in the fixed order of the utility library's binding.
  decltype(&::GetCurrentTempPath) GetCurrentTempPath = nullptr;        // 0
  decltype(&::GetCurrentFilePath) GetCurrentFilePath = nullptr;        // 1
  decltype(&::GetCurrentFileName) GetCurrentFileName = nullptr;        // 2
  decltype(&::CreateDirs) CreateDirs = nullptr;                        // 3
  decltype(&::ListDirs) ListDirs = nullptr;                            // 4
  decltype(&::GetCurrentCPUNum) GetCurrentCPUNum = nullptr;            // 5
  decltype(&::GetCurrentPageSize) GetCurrentPageSize = nullptr;        // 6
  decltype(&::GetCurrentMemeory) GetCurrentMemeory = nullptr;          // 7
  decltype(&::GetFilesSize) GetFilesSize = nullptr;                    // 8
  decltype(&::GetGUID) GetGUID = nullptr;                              // 9
  decltype(&::GetStrFromGUID) GetStrFromGUID = nullptr;                // 10
  decltype(&::GetLastErrorMessage) GetLastErrorMessage = nullptr;      // 11
  decltype(&::SplitString) SplitString = nullptr;                      // 12
  decltype(&::GetFileVersion) GetFileVersion = nullptr;                // 13
  decltype(&::GetHostTime) GetHostTime = nullptr;                      // 14
  decltype(&::GetTimeForFile) GetTimeForFile = nullptr;                // 15
  decltype(&::GetTimeForNet) GetTimeForNet = nullptr;                  // 16
  decltype(&::SystemTimeToInt64) SystemTimeToInt64 = nullptr;          // 17
  decltype(&::Int64ToSystemTime) Int64ToSystemTime = nullptr;          // 18
  decltype(&::UnCompress) UnCompress = nullptr;                        // 19
  decltype(&::Compress) Compress = nullptr;                            // 20
  decltype(&::CreateRadomStr) CreateRadomStr = nullptr;                // 21
  decltype(&::CodeConvert) CodeConvert = nullptr;                      // 22
  decltype(&::GetIpByHostName) GetIpByHostName = nullptr;              // 23
  decltype(&::StopProcessByName) StopProcessByName = nullptr;          // 24
  decltype(&::StopProcessByPath) StopProcessByPath = nullptr;          // 25
  decltype(&::CheckProcessByName) CheckProcessByName = nullptr;        // 26
  decltype(&::CheckProcessByPID) CheckProcessByPID = nullptr;          // 27
  decltype(&::OperaterService) OperaterService = nullptr;              // 28
  decltype(&::ReplaceString) ReplaceString = nullptr;                  // 29
  decltype(&::DeleteFiles) DeleteFiles = nullptr;                      // 30
  decltype(&::SetConfig) SetConfig = nullptr;                          // 31
  decltype(&::ReadConfig) ReadConfig = nullptr;                        // 32
  decltype(&::ZipFilePath) ZipFilePath = nullptr;                      // 33
  decltype(&::UnZipFilePath) UnZipFilePath = nullptr;                  // 34
  decltype(&::StrToTime) StrToTime = nullptr;                          // 35
  decltype(&::Regex) Regex = nullptr;                                  // 36
  decltype(&::LoadFileFromRecources) LoadFileFromRecources = nullptr;  // 37
  decltype(&::LoadFile) LoadFile = nullptr;                            // 38
  decltype(&::LoadFolder) LoadFolder = nullptr;                        // 39
  decltype(&::AdjustProcessTokenPrivilege) AdjustProcessTokenPrivilege = nullptr;  // 40
  void* module = nullptr;                                              // library handle

  ToolTable() = default;
  ~ToolTable();
  ToolTable(const ToolTable&) = delete;
  ToolTable& operator=(const ToolTable&) = delete;

  // Loads the library (if not yet loaded) and fills every empty slot.
  void Bind();

  // The program folder ending in '/' (GetCurrentFilePath), or "".
  std::string FilePathText() const;
  // The program's file name without folder and extension (GetCurrentFileName), or "".
  std::string FileNameText() const;
  // The local time as text in the given GetHostTime format, or "".
  std::string HostTimeText(int format) const;
  // The system's message for an error code, or "".
  std::string ErrorText(int code) const;
  // `text` converted from `charset` to UTF-8, or "" when the conversion fails or is missing.
  std::string ToUtf8(const std::string& text, const char* charset) const;
  // Appends the parts of `text` split at `delimiter` to `list` (SplitString semantics).
  void SplitText(const std::string& text, const char* delimiter, bool keepEmptyLast,
                 std::vector<std::string>& list) const;
};

// The deliverable's process-wide table, bound on first use.
ToolTable& Tools();

}  // namespace vorlix
