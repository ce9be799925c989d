// Cell records common to BIFF3-BIFF8: one decoder per record kind.
#include "cell_records.h"

#include <algorithm>

namespace xls {

using namespace biff;

namespace {

void DecodeBlank(const RecordView& r, CellSink* sink) {
  if (r.size < 6) return;
  CellHeader h = HeaderOf(r.data);
  sink->Put(h.row, h.col, h.xf, kCellBlank);
}

void DecodeMulBlank(const RecordView& r, CellSink* sink) {
  // Row, first column, one XF per cell, then the last column.
  if (r.size < 6) return;
  uint16_t row = Get16(r.data), first = Get16(r.data + 2);
  uint32_t n = (r.size - 6) / 2;
  for (uint32_t i = 0; i < n; ++i) sink->Put(row, uint16_t(first + i), Get16(r.data + 4 + 2 * i), kCellBlank);
}

void DecodeNumber(const RecordView& r, CellSink* sink) {
  if (r.size < 14) return;
  CellHeader h = HeaderOf(r.data);
  if (Cell* c = sink->Put(h.row, h.col, h.xf, kCellNumber)) c->SetNum(GetDouble(r.data + 6));
}

void DecodeRk(const RecordView& r, CellSink* sink) {
  if (r.size < 10) return;
  CellHeader h = HeaderOf(r.data);
  if (Cell* c = sink->Put(h.row, h.col, h.xf, kCellNumber)) c->SetNum(RkToDouble(Get32(r.data + 6)));
}

void DecodeMulRk(const RecordView& r, CellSink* sink) {
  // Row, first column, then (XF, RK) pairs, then the last column.
  if (r.size < 6) return;
  uint16_t row = Get16(r.data), first = Get16(r.data + 2);
  uint32_t n = (r.size - 6) / 6;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* p = r.data + 4 + 6 * i;
    if (Cell* c = sink->Put(row, uint16_t(first + i), Get16(p), kCellNumber)) {
      c->SetNum(RkToDouble(Get32(p + 2)));
    }
  }
}

void DecodeBoolErr(const RecordView& r, CellSink* sink) {
  if (r.size < 8) return;
  CellHeader h = HeaderOf(r.data);
  if (Cell* c = sink->Put(h.row, h.col, h.xf, kCellBoolErr)) {
    c->lo = r.data[6];
    c->hi = r.data[7] ? 1 : 0;
  }
}

}  // namespace

CellDecoder SharedCellDecoderFor(uint16_t type) {
  switch (type) {
    case kBlank: return DecodeBlank;
    case kMulBlank: return DecodeMulBlank;
    case kNumber: return DecodeNumber;
    case kRk: return DecodeRk;
    case kMulRk: return DecodeMulRk;
    case kBoolErr: return DecodeBoolErr;
    default: return nullptr;
  }
}

void ApplyColInfo(const RecordView& r, SheetData* sheet) {
  // First and last column, width in 1/256 characters, XF, option flags.
  if (r.size < 10) return;
  const uint8_t* d = r.data;
  uint16_t first = Get16(d), last = std::min<uint16_t>(Get16(d + 2), kMaxCols - 1);
  if (first <= last) sheet->SetCols(first, last, {Get16(d + 4), Get16(d + 6), Get16(d + 8)});
}

}  // namespace xls
