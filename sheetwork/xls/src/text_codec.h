// Conversion between the process's narrow code page and the UTF-16 of workbook strings.
//
// The narrow code page is nl_langinfo(CODESET) of the current locale, fixed when the codec is
// made. UTF-8 (and plain ASCII, which the "C" locale reports and which UTF-8 extends) is
// converted by hand; every other code page goes through iconv.
#pragma once

#include <iconv.h>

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

// UTF-8 helpers, also used by the xlsx reader.
void Utf8ToUtf16(const char* text, size_t len, std::u16string* out);
void Utf16ToUtf8(const char16_t* text, size_t len, std::string* out);

}  // namespace xls
