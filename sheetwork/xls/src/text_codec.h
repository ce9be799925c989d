// Conversion between the process's narrow code page and the UTF-16 of workbook strings.
//
// The narrow code page is nl_langinfo(CODESET) of the current locale, fixed when the codec is
// made. UTF-8 (and plain ASCII, which the "C" locale reports and which UTF-8 extends) is
// converted by hand; every other code page goes through iconv.
#pragma once

#include <iconv.h>

#include <cstdint>

#include <string>

namespace xls {

class TextCodec {
 public:
  TextCodec();
  ~TextCodec();
  TextCodec(const TextCodec&) = delete;
  TextCodec& operator=(const TextCodec&) = delete;

  // Narrow text to UTF-16. Invalid sequences become U+FFFD.
  void ToUtf16(const char* text, std::u16string* out);
  // UTF-16 to narrow text. Unpaired surrogates become U+FFFD; characters the code page lacks
  // become '?'.
  void FromUtf16(const char16_t* text, size_t len, std::string* out);

  bool IsUtf8() const { return utf8_; }

 private:
  bool utf8_ = true;
  std::string codeset_;
  iconv_t toWide_ = iconv_t(-1);
  iconv_t toNarrow_ = iconv_t(-1);
};

// Appends n bytes converted by an iconv descriptor to UTF-16LE; each byte that does not convert
// becomes U+FFFD. An invalid descriptor keeps the ASCII bytes only.
void DecodeToUtf16(iconv_t toUtf16, const uint8_t* bytes, size_t n, std::u16string* out);

// UTF-8 helpers, also used by the xlsx reader.
void Utf8ToUtf16(const char* text, size_t len, std::u16string* out);
void Utf16ToUtf8(const char16_t* text, size_t len, std::string* out);

}  // namespace xls
