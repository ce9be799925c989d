// Narrow text <-> UTF-16.
#include "text_codec.h"

#include <langinfo.h>
#include <strings.h>

#include <cerrno>
#include <cstring>

namespace xls {

namespace {

// ASCII code page names and an empty name count as UTF-8, because UTF-8 is a superset of ASCII.
// The constructor stores "" when nl_langinfo returns null, so that case takes the hand-coded path.
bool IsUtf8Codeset(const char* cs) {
  return !strcasecmp(cs, "UTF-8") || !strcasecmp(cs, "UTF8") || !strcasecmp(cs, "ANSI_X3.4-1968") ||
         !strcasecmp(cs, "ASCII") || !strcasecmp(cs, "US-ASCII") || !strcasecmp(cs, "646") ||
         cs[0] == '\0';
}

// Writes one code point as 1 to 4 bytes chosen by its range. For example, U+00E9 gives 0xC0|3 =
// 0xC3, then 0x80|0x29 = 0xA9. No surrogate check is made here, so Utf16ToUtf8 filters lone
// surrogates before calling.
void PutUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(char(cp));
  } else if (cp < 0x800) {
    out->push_back(char(0xC0 | (cp >> 6)));
    out->push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(char(0xE0 | (cp >> 12)));
    out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(char(0xF0 | (cp >> 18)));
    out->push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(char(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

// Appends without clearing. The lead byte fixes how many continuation bytes follow and which
// payload bits it carries; each bad sequence becomes a single U+FFFD.
void Utf8ToUtf16(const char* text, size_t len, std::u16string* out) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  const uint8_t* end = p + len;
  while (p < end) {
    uint8_t c = *p;
    if (c < 0x80) {
      out->push_back(char16_t(c));
      ++p;
      continue;
    }
    int extra;
    uint32_t cp, min;
    if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07, min = 0x10000;
    } else {
      out->push_back(u'\uFFFD');
      ++p;
      continue;
    }
    int got = 0;
    // Stops at the first byte that is not a continuation byte, or at the end, so a broken sequence
    // never swallows the lead byte of the next character.
    while (got < extra && p + 1 + got < end && (p[1 + got] & 0xC0) == 0x80) {
      cp = (cp << 6) | (p[1 + got] & 0x3F);
      ++got;
    }
    // Rejects truncated, overlong, out-of-range and surrogate values. For example, C0 AF builds
    // 0x2F, which is below min 0x80, so it gives one U+FFFD and skips both bytes.
    if (got < extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out->push_back(u'\uFFFD');
      p += 1 + got;
      continue;
    }
    p += 1 + extra;
    // Splits into a surrogate pair. For U+1F600: 0xF600>>10 = 0x3D gives D83D, and 0xF600&0x3FF =
    // 0x200 gives DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out->push_back(char16_t(0xD800 | (cp >> 10)));
      out->push_back(char16_t(0xDC00 | (cp & 0x3FF)));
    } else {
      out->push_back(char16_t(cp));
    }
  }
}

void Utf16ToUtf8(const char16_t* text, size_t len, std::string* out) {
  for (size_t i = 0; i < len; ++i) {
    uint32_t u = text[i];
    if (u < 0x80) {
      out->push_back(char(u));
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < len && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      // For example, D83D DE00 gives 0x10000 + (0x3D<<10) + 0x200 = 0x1F600. Both units are
      // consumed, hence the extra ++i.
      PutUtf8(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00), out);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      PutUtf8(0xFFFD, out);
    } else {
      PutUtf8(u, out);
    }
  }
}

// The code page is read once here, so later locale changes do not affect this codec.
TextCodec::TextCodec() {
  const char* cs = nl_langinfo(CODESET);
  codeset_ = cs ? cs : "";
  utf8_ = IsUtf8Codeset(codeset_.c_str());
}

TextCodec::~TextCodec() {
  // A value of -1 means the descriptor was never opened or could not be opened.
  if (toWide_ != iconv_t(-1)) iconv_close(toWide_);
  if (toNarrow_ != iconv_t(-1)) iconv_close(toNarrow_);
}

// text must be NUL-terminated. Unlike the free functions, this replaces *out rather than
// appending.
void TextCodec::ToUtf16(const char* text, std::u16string* out) {
  out->clear();
  size_t len = std::strlen(text);
  if (utf8_) {
    Utf8ToUtf16(text, len, out);
    return;
  }
  // Opened lazily and kept. If iconv_open fails, the value stays -1, the open is retried on the
  // next call, and DecodeToUtf16 keeps only ASCII.
  if (toWide_ == iconv_t(-1)) toWide_ = iconv_open("UTF-16LE", codeset_.c_str());
  DecodeToUtf16(toWide_, reinterpret_cast<const uint8_t*>(text), len, out);
}

void DecodeToUtf16(iconv_t toUtf16, const uint8_t* bytes, size_t n, std::u16string* out) {
  if (toUtf16 == iconv_t(-1)) {  // unknown code page: keep the ASCII part
    for (size_t i = 0; i < n; ++i) out->push_back(bytes[i] < 0x80 ? char16_t(bytes[i]) : u'\uFFFD');
    return;
  }
  // Resets the conversion state so no shift state left by an earlier call changes this input.
  iconv(toUtf16, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  size_t inLeft = n;
  char buf[512];
  while (inLeft > 0) {
    char* o = buf;
    size_t outLeft = sizeof buf;
    // Converts through a 512-byte buffer. E2BIG only means the buffer filled; the loop drains it
    // and goes on.
    size_t r = iconv(toUtf16, &in, &inLeft, &o, &outLeft);
    // Assembles UTF-16LE byte pairs low byte first; q + 1 < o takes only complete units.
    for (char* q = buf; q + 1 < o; q += 2) {
      out->push_back(char16_t(uint8_t(q[0]) | (uint8_t(q[1]) << 8)));
    }
    // On EILSEQ or EINVAL, skips one input byte and resets the state so conversion can resume.
    if (r == size_t(-1) && errno != E2BIG) {
      // An invalid or incomplete sequence: replace one byte and go on.
      out->push_back(u'\uFFFD');
      ++in;
      --inLeft;
      iconv(toUtf16, nullptr, nullptr, nullptr, nullptr);
    }
  }
}

void TextCodec::FromUtf16(const char16_t* text, size_t len, std::string* out) {
  out->clear();
  if (utf8_) {
    Utf16ToUtf8(text, len, out);
    return;
  }
  if (toNarrow_ == iconv_t(-1)) toNarrow_ = iconv_open(codeset_.c_str(), "UTF-16LE");
  std::string bytes;
  // Serialises to UTF-16LE explicitly, so the input handed to iconv does not depend on the host's
  // byte order.
  bytes.reserve(len * 2);
  for (size_t i = 0; i < len; ++i) {
    bytes.push_back(char(text[i] & 0xFF));
    bytes.push_back(char(text[i] >> 8));
  }
  if (toNarrow_ == iconv_t(-1)) {
    // Fallback when no descriptor exists: one byte per unit, so a surrogate pair gives two '?'.
    for (size_t i = 0; i < len; ++i) out->push_back(text[i] < 0x80 ? char(text[i]) : '?');
    return;
  }
  iconv(toNarrow_, nullptr, nullptr, nullptr, nullptr);
  char* in = bytes.data();
  size_t inLeft = bytes.size();
  char buf[512];
  while (inLeft > 0) {
    char* o = buf;
    size_t outLeft = sizeof buf;
    size_t r = iconv(toNarrow_, &in, &inLeft, &o, &outLeft);
    out->append(buf, o);
    if (r == size_t(-1) && errno != E2BIG) {
      // A character the code page lacks (or a lone surrogate): one '?' per UTF-16 unit.
      out->push_back('?');
      // Skips one UTF-16 unit. The min keeps a short tail from moving past the end.
      size_t skip = std::min<size_t>(2, inLeft);
      in += skip;
      inLeft -= skip;
      iconv(toNarrow_, nullptr, nullptr, nullptr, nullptr);
    }
  }
  // Flush any shift state.
  char* o = buf;
  size_t outLeft = sizeof buf;
  // A call with null input writes the return-to-initial-state sequence for stateful code pages.
  iconv(toNarrow_, nullptr, nullptr, &o, &outLeft);
  out->append(buf, o);
}

}  // namespace xls
