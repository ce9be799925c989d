// The deliverable's binding of the utility library.
#include <algorithm>
#include <cstring>
#include <memory>

#include "vorlix/library.h"
#include "vorlix/tool_table.h"

namespace vorlix {

ToolTable::~ToolTable() {
  // Slots die with the table; only the library needs releasing.
  FreeLibrary(module);
  module = nullptr;
}

void ToolTable::Bind() {
  if (module == nullptr) module = LoadLibraryByName("tool");
#define VORLIX_SLOT(name) {reinterpret_cast<void**>(&name), #name}
  const EntryName names[] = {
      VORLIX_SLOT(GetCurrentTempPath), VORLIX_SLOT(GetCurrentFilePath),
      VORLIX_SLOT(GetCurrentFileName), VORLIX_SLOT(CreateDirs),
      VORLIX_SLOT(ListDirs),           VORLIX_SLOT(GetCurrentCPUNum),
      VORLIX_SLOT(GetCurrentPageSize), VORLIX_SLOT(GetCurrentMemeory),
      VORLIX_SLOT(GetFilesSize),       VORLIX_SLOT(GetGUID),
      VORLIX_SLOT(GetStrFromGUID),     VORLIX_SLOT(GetLastErrorMessage),
      VORLIX_SLOT(SplitString),        VORLIX_SLOT(GetFileVersion),
      VORLIX_SLOT(GetHostTime),        VORLIX_SLOT(GetTimeForFile),
      VORLIX_SLOT(GetTimeForNet),      VORLIX_SLOT(SystemTimeToInt64),
      VORLIX_SLOT(Int64ToSystemTime),  VORLIX_SLOT(UnCompress),
      VORLIX_SLOT(Compress),           VORLIX_SLOT(CreateRadomStr),
      VORLIX_SLOT(CodeConvert),        VORLIX_SLOT(GetIpByHostName),
      VORLIX_SLOT(StopProcessByName),  VORLIX_SLOT(StopProcessByPath),
      VORLIX_SLOT(CheckProcessByName), VORLIX_SLOT(CheckProcessByPID),
      VORLIX_SLOT(OperaterService),    VORLIX_SLOT(ReplaceString),
      VORLIX_SLOT(DeleteFiles),        VORLIX_SLOT(SetConfig),
      VORLIX_SLOT(ReadConfig),         VORLIX_SLOT(ZipFilePath),
      VORLIX_SLOT(UnZipFilePath),      VORLIX_SLOT(StrToTime),
      VORLIX_SLOT(Regex),              VORLIX_SLOT(LoadFileFromRecources),
      VORLIX_SLOT(LoadFile),           VORLIX_SLOT(LoadFolder),
      VORLIX_SLOT(AdjustProcessTokenPrivilege),
  };
#undef VORLIX_SLOT
  static_assert(sizeof(names) / sizeof(names[0]) == 41, "the utility library has 41 entries");
  BindEntries(module, names, 41);
}

namespace {

// Runs a copy-out entry into a zeroed 260-byte buffer.
template <typename F>
std::string CopyOut(F fill) {
  char buffer[260] = {};
  int n = fill(buffer, static_cast<int>(sizeof(buffer)));
  if (n <= 0) return std::string();
  buffer[sizeof(buffer) - 1] = '\0';
  return std::string(buffer);
}

}  // namespace

std::string ToolTable::FilePathText() const {
  if (GetCurrentFilePath == nullptr) return std::string();
  return CopyOut([&](char* b, int n) { return GetCurrentFilePath(b, n); });
}

std::string ToolTable::FileNameText() const {
  if (GetCurrentFileName == nullptr) return std::string();
  return CopyOut([&](char* b, int n) { return GetCurrentFileName(b, n); });
}

std::string ToolTable::HostTimeText(int format) const {
  if (GetHostTime == nullptr) return std::string();
  return CopyOut([&](char* b, int n) { return GetHostTime(format, b, n); });
}

std::string ToolTable::ErrorText(int code) const {
  if (GetLastErrorMessage == nullptr) return std::string();
  return CopyOut([&](char* b, int n) { return GetLastErrorMessage(code, b, n); });
}

std::string ToolTable::ToUtf8(const std::string& text, const char* charset) const {
  if (CodeConvert == nullptr || text.empty()) return std::string();
  // Four bytes of UTF-8 per input byte is enough for every multi-byte code page; one more for
  // the terminator.
  const size_t room = text.size() * 4 + 1;
  std::unique_ptr<char[]> out(new char[room]());
  if (!CodeConvert(charset, "utf-8", text.data(), static_cast<int>(text.size()), out.get(),
                   static_cast<int>(room))) {
    return std::string();
  }
  return std::string(out.get(), strnlen(out.get(), room));
}

void ToolTable::SplitText(const std::string& text, const char* delimiter, bool keepEmptyLast,
                          std::vector<std::string>& list) const {
  if (SplitString == nullptr) return;
  int count = SplitString(nullptr, 0, 0, text.c_str(), delimiter, keepEmptyLast);
  if (count <= 0) return;
  // Every part fits a buffer of the longest stretch between delimiters; sizing each buffer by
  // the whole text would make a long list cost its length squared.
  size_t longest = 0;
  const size_t delimiterLength = strlen(delimiter);
  for (size_t start = 0;;) {
    const size_t match = delimiterLength > 0 ? text.find(delimiter, start) : std::string::npos;
    const size_t stop = match == std::string::npos ? text.size() : match;
    longest = std::max(longest, stop - start);
    if (match == std::string::npos) break;
    start = match + delimiterLength;
  }
  const int partSize = static_cast<int>(longest) + 1;
  std::vector<std::unique_ptr<char[]>> storage;
  std::vector<char*> parts;
  for (int i = 0; i < count; ++i) {
    storage.emplace_back(new char[partSize]());
    parts.push_back(storage.back().get());
  }
  if (SplitString(parts.data(), partSize, count, text.c_str(), delimiter, keepEmptyLast) != count) {
    return;
  }
  for (char* part : parts) list.emplace_back(part, strnlen(part, partSize));
}

ToolTable& Tools() {
  static ToolTable table;
  static bool bound = (table.Bind(), true);
  (void)bound;
  return table;
}

}  // namespace vorlix
