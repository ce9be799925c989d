// Character-set conversion and text splitting.
#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "copy_out.h"
#include "tool.h"

namespace tool {

std::string ProcessCodeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr ? codeset : "";
}

std::string IconvName(const char* charset) {
  if (charset == nullptr) return std::string();
  if (strcasecmp(charset, "eucKR") == 0) return "EUC-KR";
  if (strcasecmp(charset, "gb2312") == 0) return "GB2312";
  if (strcasecmp(charset, "utf-8") == 0 || strcasecmp(charset, "utf8") == 0) return "UTF-8";
  return charset;
}

std::string FromUtf8(const std::string& text) {
  std::string codeset = ProcessCodeset();
  if (codeset.empty() || strcasecmp(codeset.c_str(), "UTF-8") == 0) return text;
  std::string out(text.size() * 4 + 4, '\0');
  if (!CodeConvert("utf-8", codeset.c_str(), text.data(), static_cast<int>(text.size()), out.data(),
                   static_cast<int>(out.size()))) {
    return text;
  }
  out.resize(strnlen(out.data(), out.size()));
  return out;
}

}  // namespace tool

bool CodeConvert(const char* fromCharset, const char* toCharset, const char* input,
                 int inputLength, char* out, int outSize) {
  if (fromCharset == nullptr || toCharset == nullptr || out == nullptr || outSize <= 0) return false;
  iconv_t cd = iconv_open(tool::IconvName(toCharset).c_str(), tool::IconvName(fromCharset).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  memset(out, 0, static_cast<size_t>(outSize));
  char* dst = out;
  size_t dstLeft = static_cast<size_t>(outSize);
  size_t result;
  if (input == nullptr) {
    result = iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  } else {
    char* src = const_cast<char*>(input);
    size_t srcLeft = inputLength > 0 ? static_cast<size_t>(inputLength) : 0;
    result = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    if (result != static_cast<size_t>(-1)) result = iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  }
  iconv_close(cd);
  return result != static_cast<size_t>(-1);
}

int SplitString(char** parts, int partSize, int count, const char* text, const char* delimiter,
                bool keepEmptyLast) {
  // An empty delimiter would never advance the search: it splits nothing.
  if (text == nullptr || delimiter == nullptr || *delimiter == '\0') return 0;
  const std::string s(text);
  const std::string d(delimiter);
  std::string::size_type start = 0;
  std::string::size_type match;
  int n = 0;
  auto emit = [&](size_t begin, size_t length, bool copy) {
    if (copy) {
      size_t room = partSize > 0 ? static_cast<size_t>(partSize) - 1 : 0;  // keep a terminator
      size_t bytes = length < room ? length : room;
      memcpy(parts[n], s.data() + begin, bytes);
    }
    ++n;
  };
  // First pass counts; the second copies when the caller's count matches.
  for (int pass = 0; pass < 2; ++pass) {
    const bool copy = pass == 1;
    if (copy) {
      if (parts == nullptr || count != n || n <= 0 || partSize <= 0) return n;
      n = 0;
    }
    start = 0;
    while ((match = s.find(d, start)) != std::string::npos) {
      if (match > start) emit(start, match - start, copy);
      start = match + d.size();
    }
    if (start < s.size() || keepEmptyLast) emit(start, s.size() - start, copy);
  }
  return n;
}
