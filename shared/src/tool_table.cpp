// The deliverable's binding of the utility library.
#include <algorithm>
#include <cstring>
#include <memory>

#include "vorlix/tool_table.h"

namespace vorlix {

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
  if (tool().GetCurrentFilePath == nullptr) return std::string();
  return CopyOut([&](char* b, int n) { return tool().GetCurrentFilePath(b, n); });
}

std::string ToolTable::FileNameText() const {
  if (tool().GetCurrentFileName == nullptr) return std::string();
  return CopyOut([&](char* b, int n) { return tool().GetCurrentFileName(b, n); });
}

std::string ToolTable::HostTimeText(int format) const {
  if (tool().GetHostTime == nullptr) return std::string();
  return CopyOut([&](char* b, int n) { return tool().GetHostTime(format, b, n); });
}

std::string ToolTable::ErrorText(int code) const {
  if (tool().GetLastErrorMessage == nullptr) return std::string();
  return CopyOut([&](char* b, int n) { return tool().GetLastErrorMessage(code, b, n); });
}

std::string ToolTable::ToUtf8(const std::string& text, const char* charset) const {
  if (tool().CodeConvert == nullptr || text.empty()) return std::string();
  // Four bytes of UTF-8 per input byte is enough for every multi-byte code page; one more for
  // the terminator.
  const size_t room = text.size() * 4 + 1;
  std::unique_ptr<char[]> out(new char[room]());
  if (!tool().CodeConvert(charset, "utf-8", text.data(), static_cast<int>(text.size()), out.get(),
                   static_cast<int>(room))) {
    return std::string();
  }
  return std::string(out.get(), strnlen(out.get(), room));
}

void ToolTable::SplitText(const std::string& text, const char* delimiter, bool keepEmptyLast,
                          std::vector<std::string>& list) const {
  if (tool().SplitString == nullptr) return;
  int count = tool().SplitString(nullptr, 0, 0, text.c_str(), delimiter, keepEmptyLast);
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
  if (tool().SplitString(parts.data(), partSize, count, text.c_str(), delimiter, keepEmptyLast) != count) {
    return;
  }
  for (char* part : parts) list.emplace_back(part, strnlen(part, partSize));
}

const ToolTable& Tools() {
  static const ToolTable table;
  return table;
}

}  // namespace vorlix
