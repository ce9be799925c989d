// Log line helpers.
#include "hid_log.h"

#include <cstring>

#include "vorlix/codepage.h"
#include "vorlix/log_table.h"
#include "vorlix/tool_table.h"

namespace hidlink {

namespace {

// The log component receives at most 4095 characters and a terminator per line.
constexpr size_t kLogLine = 4095;

}  // namespace

std::string HexDump(const uint8_t* data, int length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string dump;
  if (data == nullptr || length <= 0) return dump;
  dump.reserve(static_cast<size_t>(length) * 3);
  for (int i = 0; i < length; ++i) {
    dump += kDigits[data[i] >> 4];
    dump += kDigits[data[i] & 0x0f];
    dump += ' ';
  }
  return dump;
}

std::string Narrow(const std::string& utf8) {
  // A text the process code page cannot hold is logged as it is rather than not at all.
  std::string narrow;
  return vorlix::codepage::FromUtf8(utf8, &narrow) ? narrow : utf8;
}

void WriteDumpLines(const std::string& head, const std::string& dump, const std::string& more) {
  if (head.size() + dump.size() <= kLogLine) {
    WriteLog(vorlix::LogInfo, "%s%s", head.c_str(), dump.c_str());
    return;
  }
  // Every byte of the dump is three characters; cut only between bytes.
  size_t pos = 0;
  bool first = true;
  while (first || pos < dump.size()) {
    const std::string& prefix = first ? head : more;
    size_t room = prefix.size() < kLogLine ? kLogLine - prefix.size() : 0;
    room -= room % 3;
    if (room == 0) room = 3;  // a prefix that fills the line still carries one byte per line
    std::string part = dump.substr(pos, room);
    WriteLog(vorlix::LogInfo, "%s%s", prefix.c_str(), part.c_str());
    pos += part.size();
    first = false;
  }
}

std::string ErrorText(int code) { return vorlix::Tools().ErrorText(code); }

}  // namespace hidlink
