// Reading one BIFF8 sheet substream (BOF to EOF) into a SheetData.
//
// The parser walks the records in order and hands each to the decoder of its record kind. The
// records the engine owns (cells, rows, column settings, merged ranges, offsets and counts) are
// parsed and leave a placeholder in the sheet's record list; every other record is kept as it is,
// to be written back unchanged. A chart or other non-worksheet substream, and anything nested in
// a worksheet (an embedded chart), is kept whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "book_data.h"
#include "cell_records.h"

namespace xls {

class SheetParser : private CellSink {
 public:
  // kept counts the records kept as they are in the whole workbook, against the load's limit.
  SheetParser(BookData* book, SheetData* sheet, size_t* kept)
      : book_(book), sheet_(sheet), kept_(kept) {}

  // Parses the substream at `start` of the stream; *end gets the position after its EOF. False
  // with book->error set when the substream is not a BIFF8 one or runs past the stream.
  bool Parse(const uint8_t* stream, size_t size, size_t start, size_t* end);

 private:
  using Decoder = void (SheetParser::*)(const biff::RecordView& r);
  // The decoder of a worksheet record kind other than the shared cell records (cell_records.h);
  // null for the kinds kept as they are.
  static Decoder DecoderFor(uint16_t type);

  void DecodeDimensions(const biff::RecordView& r);
  void DecodeDefaultRowHeight(const biff::RecordView& r);
  void DecodeColInfo(const biff::RecordView& r);
  void DecodeMergedCells(const biff::RecordView& r);
  void DecodeRow(const biff::RecordView& r);
  void DecodeLabelSst(const biff::RecordView& r);
  void DecodeInlineLabel(const biff::RecordView& r);  // LABEL and RSTRING
  void DecodeFormula(const biff::RecordView& r);
  void DecodeFormulaPart(const biff::RecordView& r);  // SHRFMLA, ARRAY, TABLE
  void DecodeFormulaString(const biff::RecordView& r);
  void DropOffsets(const biff::RecordView& r);        // INDEX and DBCELL, rebuilt on save

  // The cell with this format and kind (a fresh one); null past the last column.
  Cell* Put(uint16_t r, uint16_t c, uint16_t xf, uint8_t kind) override;
  // Places the cell table at the first record that belongs to it.
  void MarkCellTable();
  void Keep(const biff::RecordView& r);
  // The record's payload followed by those of the CONTINUE records after it (consumed).
  std::vector<std::pair<const uint8_t*, size_t>> WithContinues(const biff::RecordView& first);

  BookData* book_;
  SheetData* sheet_;
  size_t* kept_;                        // records kept as they are, in the whole workbook
  biff::RecordReader* reader_ = nullptr;  // during Parse
  int cellsAt_ = -1;
  bool haveDimensions_ = false, haveColInfo_ = false, haveMerged_ = false;
  int lastFormula_ = -1;  // formulas index of the last FORMULA, while SHRFMLA/STRING may follow
  std::pair<uint16_t, uint16_t> lastAnchor_{};
};

}  // namespace xls
