// Reading the globals substream of a BIFF8 workbook stream into a BookData.
//
// As with sheets, each record kind has its decoder: the records the engine owns (sheets, fonts,
// XFs, the XF checksum and the shared string table) are parsed and leave a placeholder in the
// book's record list; everything else is kept as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "book_data.h"

namespace xls {

class GlobalsParser {
 public:
  // kept counts the records kept in the whole workbook, against the load's limit.
  GlobalsParser(BookData* book, size_t* kept) : book_(book), kept_(kept) {}

  // Parses the globals at the start of the stream. *sheetOffsets gets each BOUNDSHEET's stream
  // position (in book->sheets order), *end the position after the globals' EOF. False with
  // book->error set for a stream that is not BIFF8 globals, an encrypted or damaged one.
  bool Parse(const uint8_t* stream, size_t size, std::vector<uint32_t>* sheetOffsets, size_t* end);

 private:
  // A decoder returns false when the record makes the workbook unreadable.
  using Decoder = bool (GlobalsParser::*)(const biff::RecordView& r);
  static Decoder DecoderFor(uint16_t type);

  bool DecodeFilePass(const biff::RecordView& r);
  bool DecodeBoundSheet(const biff::RecordView& r);
  bool DecodeFont(const biff::RecordView& r);
  bool DecodeXf(const biff::RecordView& r);
  bool DecodeXfCrc(const biff::RecordView& r);
  bool DecodeSst(const biff::RecordView& r);
  bool DropExtSst(const biff::RecordView& r);  // rebuilt with the string table

  bool Fail(const char* why);

  BookData* book_;
  size_t* kept_;
  biff::RecordReader* reader_ = nullptr;       // during Parse
  std::vector<uint32_t>* sheetOffsets_ = nullptr;
  bool haveFonts_ = false, haveXfs_ = false, haveSst_ = false;
};

}  // namespace xls
