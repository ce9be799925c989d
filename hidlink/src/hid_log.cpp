// Log line helpers.
#include "hid_log.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <cstring>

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
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0 ||
      strcasecmp(codeset, "ANSI_X3.4-1968") == 0 || strcasecmp(codeset, "ASCII") == 0) {
    return utf8;
  }
  iconv_t cd = iconv_open(codeset, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return utf8;
  std::string out(utf8.size() * 2 + 8, '\0');
  char* src = const_cast<char*>(utf8.data());
  size_t srcLeft = utf8.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  size_t result = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  if (result != static_cast<size_t>(-1)) result = iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  iconv_close(cd);
  if (result == static_cast<size_t>(-1)) return utf8;
  out.resize(out.size() - dstLeft);
  return out;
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
