// Byte strings of older workbooks -> UTF-16, through iconv.
#include "code_page.h"

#include <string>

#include "text_codec.h"

namespace xls {

namespace {

// The iconv name of a code page number as Excel writes it.
std::string IconvName(uint16_t codePage) {
  switch (codePage) {
    case 367: return "ASCII";
    case 1200:  // UTF-16 announced for 8-bit strings: they can only be the ANSI code page
    case 32769: return "CP1252";  // Excel 2-4 on Windows
    case 10000:
    case 32768: return "MACINTOSH";  // Excel on the Macintosh (Roman)
    case 10007: return "MAC-CYRILLIC";
    case 10029: return "MAC-CENTRALEUROPE";
    case 10079: return "MAC-IS";
    default: return "CP" + std::to_string(codePage);
  }
}

}  // namespace

ByteStringCodec::~ByteStringCodec() {
  if (cd_ != iconv_t(-1)) iconv_close(cd_);
}

void ByteStringCodec::SetCodePage(uint16_t codePage) {
  if (codePage == codePage_) return;
  if (cd_ != iconv_t(-1)) iconv_close(cd_);
  cd_ = iconv_t(-1);
  opened_ = false;
  codePage_ = codePage;
}

iconv_t ByteStringCodec::Converter() {
  if (!opened_) {
    opened_ = true;
    cd_ = iconv_open("UTF-16LE", IconvName(codePage_).c_str());
    if (cd_ == iconv_t(-1)) cd_ = iconv_open("UTF-16LE", "CP1252");
  }
  return cd_;
}

void ByteStringCodec::Decode(const uint8_t* bytes, size_t n, std::u16string* out) {
  size_t ascii = 0;
  while (ascii < n && bytes[ascii] < 0x80) ++ascii;
  // Every code page Excel writes keeps ASCII as it is.
  DecodeToUtf16(ascii == n ? iconv_t(-1) : Converter(), bytes, n, out);
}

}  // namespace xls
