// The cell records that BIFF3 to BIFF8 write alike (BLANK, MULBLANK, NUMBER, RK, MULRK, BOOLERR)
// and COLINFO, decoded once for the BIFF8 parser and the reader of older versions.
#pragma once

#include <cstdint>

#include "book_data.h"

namespace xls {

// The fields every single-cell record of BIFF3-BIFF8 starts with.
struct CellHeader {
  uint16_t row, col, xf;
};
inline CellHeader HeaderOf(const uint8_t* d) {
  return {biff::Get16(d), biff::Get16(d + 2), biff::Get16(d + 4)};
}

// Where decoded cells go. Put returns the cell (row, col) made fresh with this format and kind,
// for the decoder to fill in its value, or null when the cell is not kept.
class CellSink {
 public:
  virtual ~CellSink() = default;
  virtual Cell* Put(uint16_t row, uint16_t col, uint16_t xf, uint8_t kind) = 0;
};

using CellDecoder = void (*)(const biff::RecordView& r, CellSink* sink);

// The decoder of one of the shared cell record kinds; null for every other kind. A record too
// short for its fields gives no cell.
CellDecoder SharedCellDecoderFor(uint16_t type);

// The column widths and formats of a COLINFO record, into the sheet's column settings.
void ApplyColInfo(const biff::RecordView& r, SheetData* sheet);

}  // namespace xls
