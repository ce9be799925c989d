// The process code page and the character-boundary cut.
#include "vorlix/codepage.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <cerrno>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <cwchar>

namespace vorlix::codepage {

namespace {

// The codesets glibc reports for the C/POSIX locale, and the names of UTF-8.
bool IsAsciiName(const char* codeset) {
  return *codeset == '\0' || strcasecmp(codeset, "ANSI_X3.4-1968") == 0 ||
         strcasecmp(codeset, "ASCII") == 0 || strcasecmp(codeset, "US-ASCII") == 0 ||
         strcmp(codeset, "646") == 0;
}

bool IsUtf8Name(const char* codeset) {
  return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
}

const char* CodesetText() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr ? codeset : "";
}

// The end of a UTF-8 cut: backs off from `limit` over at most three continuation bytes to the
// lead byte of the character that does not fit. Stray continuation bytes (invalid input) stop
// the back-off after three, so the cut still lands within the limit.
size_t Utf8Fit(std::string_view text, size_t limit) {
  size_t n = limit;
  for (int back = 0; back < 3 && n > 0; ++back) {
    if ((static_cast<unsigned char>(text[n]) & 0xC0) != 0x80) return n;
    --n;
  }
  if ((static_cast<unsigned char>(text[n]) & 0xC0) != 0x80) return n;
  return limit;
}

// The end of a cut in a multi-byte code page other than UTF-8 (GB2312, GBK, EUC-KR, Big5...):
// their trail bytes overlap lead and single bytes, so only a walk from the start finds the
// character boundaries.
size_t MultiByteFit(std::string_view text, size_t limit) {
  mbstate_t state{};
  size_t n = 0;
  while (n < limit) {
    size_t k = mbrlen(text.data() + n, text.size() - n, &state);
    if (k == static_cast<size_t>(-1) || k == static_cast<size_t>(-2)) {
      k = 1;  // an invalid or unfinished byte is a character of its own
      state = mbstate_t{};
    } else if (k == 0) {
      k = 1;  // an embedded NUL
    }
    if (n + k > limit) break;
    n += k;
  }
  return n;
}

}  // namespace

std::string Codeset() { return CodesetText(); }

bool IsUtf8() {
  const char* codeset = CodesetText();
  return IsUtf8Name(codeset) || IsAsciiName(codeset);
}

std::string IconvName(const char* charset) {
  if (charset == nullptr) return std::string();
  if (strcasecmp(charset, "eucKR") == 0) return "EUC-KR";
  if (strcasecmp(charset, "gb2312") == 0) return "GB2312";
  if (IsUtf8Name(charset)) return "UTF-8";
  return charset;
}

bool Convert(const char* from, const char* to, std::string_view text, std::string* out) {
  out->clear();
  if (from == nullptr || to == nullptr) return false;
  iconv_t cd = iconv_open(IconvName(to).c_str(), IconvName(from).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Four output bytes per input byte hold every conversion between the code pages in use; the
  // loop grows the room for anything larger.
  std::string buffer(text.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(text.data());
  size_t srcLeft = text.size();
  size_t used = 0;
  bool ok = true;
  for (bool flushing = false;;) {
    char* dst = buffer.data() + used;
    size_t dstLeft = buffer.size() - used;
    size_t result = flushing ? iconv(cd, nullptr, nullptr, &dst, &dstLeft)
                             : iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    used = buffer.size() - dstLeft;
    if (result != static_cast<size_t>(-1)) {
      if (flushing) break;
      flushing = true;
      continue;
    }
    if (errno != E2BIG) {
      ok = false;
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  iconv_close(cd);
  if (!ok) return false;
  buffer.resize(used);
  *out = std::move(buffer);
  return true;
}

bool ToUtf8(std::string_view text, std::string* out) {
  if (IsUtf8()) {
    out->assign(text);
    return true;
  }
  return Convert(CodesetText(), "UTF-8", text, out);
}

bool FromUtf8(std::string_view utf8, std::string* out) {
  if (IsUtf8()) {
    out->assign(utf8);
    return true;
  }
  return Convert("UTF-8", CodesetText(), utf8, out);
}

size_t FitLength(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  if (IsUtf8()) return Utf8Fit(text, limit);
  if (MB_CUR_MAX == 1) return limit;  // single-byte code page: every byte is a character
  return MultiByteFit(text, limit);
}

}  // namespace vorlix::codepage
