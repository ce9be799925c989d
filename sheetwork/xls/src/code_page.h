// The 8-bit strings of Excel 2.x to 95 workbooks, in the code page their CODEPAGE record names.
//
// Workbooks before BIFF8 store texts as byte strings in a Windows or Macintosh code page (double
// byte for the East Asian ones). This decodes them to UTF-16 through iconv. A workbook without a
// CODEPAGE record, or with one iconv does not know, is read as Windows-1252, whose first half is
// ASCII; bytes that are not valid in the code page become U+FFFD.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace xls {

class ByteStringCodec {
 public:
  ByteStringCodec() = default;
  ~ByteStringCodec();
  ByteStringCodec(const ByteStringCodec&) = delete;
  ByteStringCodec& operator=(const ByteStringCodec&) = delete;

  // The code page number of a CODEPAGE record (1252, 936, 10000 ...).
  void SetCodePage(uint16_t codePage);

  // Appends the decoded characters of n bytes.
  void Decode(const uint8_t* bytes, size_t n, std::u16string* out);

 private:
  iconv_t Converter();

  uint16_t codePage_ = 1252;
  iconv_t cd_ = iconv_t(-1);
  bool opened_ = false;  // cd_ was tried for codePage_
};

}  // namespace xls
