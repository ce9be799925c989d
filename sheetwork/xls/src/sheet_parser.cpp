// The BIFF8 sheet substream: structure in Parse, one decoder per record kind.
#include "sheet_parser.h"

#include <algorithm>

namespace xls {

using namespace biff;

namespace {

// Limits far above what real workbooks hold, which keep a crafted one from costing more memory
// than a small multiple of its size: every record kept as it is costs a fixed overhead besides
// its bytes.
constexpr size_t kMaxKeptRecords = 1000000;

// Reads an XLUnicodeString (2-byte count, option byte, characters) that may run on in CONTINUE
// records, starting at `offset` of the first payload; a rich one is followed by its runs.
bool ReadContinuedString(const std::vector<std::pair<const uint8_t*, size_t>>& segs, size_t offset,
                         std::u16string* out, std::vector<uint8_t>* runs, bool rich) {
  ContinuedReader in;
  for (auto& s : segs) in.AddSegment(s.first, s.second);
  uint16_t cch;
  uint8_t flags;
  if (!in.Skip(offset) || !in.U16(&cch) || !in.U8(&flags)) return false;
  if (!in.Chars(cch, flags & 1, out)) return false;
  if (rich && runs) {
    uint16_t n;
    if (!in.U16(&n) || size_t(n) * 4 > in.Remaining()) return false;
    runs->resize(size_t(n) * 4);
    if (!in.Bytes(runs->data(), runs->size())) return false;
  }
  return true;
}

}  // namespace

SheetParser::Decoder SheetParser::DecoderFor(uint16_t type) {
  switch (type) {
    case kIndex:
    case kDbCell: return &SheetParser::DropOffsets;
    case kDimensions: return &SheetParser::DecodeDimensions;
    case kDefaultRowHeight: return &SheetParser::DecodeDefaultRowHeight;
    case kColInfo: return &SheetParser::DecodeColInfo;
    case kMergedCells: return &SheetParser::DecodeMergedCells;
    case kRow: return &SheetParser::DecodeRow;
    case kLabelSst: return &SheetParser::DecodeLabelSst;
    case kLabel:
    case kRString: return &SheetParser::DecodeInlineLabel;
    case kFormula: return &SheetParser::DecodeFormula;
    case kShrFmla:
    case kArray:
    case kTable: return &SheetParser::DecodeFormulaPart;
    case kString: return &SheetParser::DecodeFormulaString;
    default: return nullptr;
  }
}

bool SheetParser::Parse(const uint8_t* stream, size_t size, size_t start, size_t* end) {
  auto fail = [&](const char* why) {
    book_->error = why;
    return false;
  };
  RecordReader reader(stream, size, start);
  reader_ = &reader;
  *end = size;
  RecordView r;
  if (!reader.Next(&r) || r.type != kBof || r.size < 4) return fail("sheet does not start with BOF");
  if (Get16(r.data) != kBiff8Version) return fail("sheet is not BIFF8");
  sheet_->worksheet = (Get16(r.data + 2) == kBofWorksheet);
  Keep(r);
  if (sheet_->worksheet) sheet_->items.push_back({Slot::kIndex, 0, {}});

  int depth = 0;  // nesting of embedded substreams (charts inside a worksheet)
  while (true) {
    if (*kept_ > kMaxKeptRecords) return fail("too many records");
    if (!reader.Next(&r)) {
      if (reader.Bad()) return fail("sheet record runs past the end of the stream");
      // A substream without EOF ends with the stream; the EOF is supplied.
      sheet_->items.push_back({Slot::kRaw, 0, {kEof, {}}});
      return true;
    }
    if (!sheet_->worksheet || depth > 0) {
      // Kept whole, except for offsets that would go stale.
      if (r.type == kBof) ++depth;
      if (r.type == kIndex || r.type == kDbCell) continue;
      Keep(r);
      if (r.type == kEof) {
        if (depth == 0) {
          *end = reader.Position();
          return true;
        }
        --depth;
      }
      continue;
    }
    if (r.type != kShrFmla && r.type != kArray && r.type != kTable && r.type != kString &&
        r.type != kContinue) {
      lastFormula_ = -1;
    }
    if (r.type == kBof) {
      ++depth;
      Keep(r);
    } else if (r.type == kEof) {
      Keep(r);
      *end = reader.Position();
      return true;
    } else if (CellDecoder decodeCell = SharedCellDecoderFor(r.type)) {
      decodeCell(r, this);
    } else if (Decoder decode = DecoderFor(r.type)) {
      (this->*decode)(r);
    } else {
      Keep(r);
    }
  }
}

Cell* SheetParser::Put(uint16_t r, uint16_t c, uint16_t xf, uint8_t kind) {
  if (c >= kMaxCols) return nullptr;
  MarkCellTable();
  return sheet_->PlaceCell(r, c, xf, kind);
}

void SheetParser::MarkCellTable() {
  if (cellsAt_ < 0) {
    cellsAt_ = int(sheet_->items.size());
    sheet_->items.push_back({Slot::kCells, 0, {}});
  }
}

void SheetParser::Keep(const RecordView& r) {
  ++*kept_;
  sheet_->items.push_back({Slot::kRaw, 0, {r.type, std::vector<uint8_t>(r.data, r.data + r.size)}});
}

std::vector<std::pair<const uint8_t*, size_t>> SheetParser::WithContinues(const RecordView& first) {
  std::vector<std::pair<const uint8_t*, size_t>> segs{{first.data, first.size}};
  RecordView r;
  while (reader_->PeekType() == kContinue && reader_->Next(&r)) segs.push_back({r.data, r.size});
  return segs;
}

void SheetParser::DropOffsets(const RecordView&) {}

void SheetParser::DecodeDimensions(const RecordView&) {
  // Recomputed on save from the cells; only its place is kept.
  if (!haveDimensions_) sheet_->items.push_back({Slot::kDimensions, 0, {}});
  haveDimensions_ = true;
}

void SheetParser::DecodeDefaultRowHeight(const RecordView& r) {
  if (r.size >= 4 && Get16(r.data + 2) != 0) sheet_->defaultRowHeight = Get16(r.data + 2);
  Keep(r);
}

void SheetParser::DecodeColInfo(const RecordView& r) {
  if (!haveColInfo_) sheet_->items.push_back({Slot::kColInfo, 0, {}});
  haveColInfo_ = true;
  ApplyColInfo(r, sheet_);
}

void SheetParser::DecodeMergedCells(const RecordView& r) {
  if (!haveMerged_) sheet_->items.push_back({Slot::kMerged, 0, {}});
  haveMerged_ = true;
  if (r.size < 2) return;
  uint32_t n = std::min<uint32_t>(Get16(r.data), (r.size - 2) / 8);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* p = r.data + 2 + 8 * i;
    Ref ref{Get16(p), Get16(p + 2), Get16(p + 4), Get16(p + 6)};
    if (ref.rowFirst <= ref.rowLast && ref.colFirst <= ref.colLast && ref.colLast < kMaxCols) {
      sheet_->merges.push_back(ref);
    }
  }
}

void SheetParser::DecodeRow(const RecordView& r) {
  if (r.size < 16) return;
  MarkCellTable();
  Row* row = sheet_->MakeRow(Get16(r.data));
  row->hasRecord = true;
  std::memcpy(row->record, r.data, 16);
}

void SheetParser::DecodeLabelSst(const RecordView& r) {
  if (r.size < 10) return;
  CellHeader h = HeaderOf(r.data);
  uint32_t isst = Get32(r.data + 6);
  if (isst < book_->sst.Count()) {
    if (Cell* c = Put(h.row, h.col, h.xf, kCellString)) c->lo = isst;
  } else {
    // A reference past the table: the cell keeps its format and loses the value.
    Put(h.row, h.col, h.xf, kCellBlank);
  }
}

void SheetParser::DecodeInlineLabel(const RecordView& r) {
  if (r.size < 6) return;
  CellHeader h = HeaderOf(r.data);
  auto segs = WithContinues(r);
  std::u16string text;
  std::vector<uint8_t> runs;
  uint32_t index;
  bool rich = r.type == kRString;
  if (ReadContinuedString(segs, 6, &text, &runs, rich) &&
      book_->sst.AddInline(text, runs.data(), uint32_t(runs.size() / 4), &index)) {
    if (Cell* c = Put(h.row, h.col, h.xf, kCellString)) c->lo = index;
  }
}

void SheetParser::DecodeFormula(const RecordView& r) {
  // Header, cached result (8), flags (2), chn (4), cce (2), then the parsed formula.
  if (r.size < 22) return;
  const uint8_t* d = r.data;
  CellHeader h = HeaderOf(d);
  Cell* c = Put(h.row, h.col, h.xf, kCellFormula);
  if (!c) return;
  c->lo = uint32_t(sheet_->formulas.size());
  Formula f;
  f.body.assign(d, d + r.size);
  sheet_->formulas.push_back(std::move(f));
  lastFormula_ = int(c->lo);
  lastAnchor_ = {h.row, h.col};
  // A formula that points at a shared or array formula (PtgExp, PtgTbl) names its anchor cell.
  uint16_t cce = Get16(d + 20);
  if (cce >= 5 && r.size >= 27 && (d[22] == 0x01 || d[22] == 0x02)) {
    lastAnchor_ = {Get16(d + 23), Get16(d + 25)};
  }
}

void SheetParser::DecodeFormulaPart(const RecordView& r) {
  // Without a formula before it the record belongs to nothing and is dropped.
  if (lastFormula_ < 0) return;
  sheet_->shared[lastAnchor_].push_back({r.type, std::vector<uint8_t>(r.data, r.data + r.size)});
}

void SheetParser::DecodeFormulaString(const RecordView& r) {
  // The cached text result of the formula before it, with its CONTINUEs.
  if (lastFormula_ < 0) return;
  auto& recs = sheet_->formulas[size_t(lastFormula_)].stringRecs;
  recs.push_back({r.type, std::vector<uint8_t>(r.data, r.data + r.size)});
  RecordView c;
  while (reader_->PeekType() == kContinue && reader_->Next(&c)) {
    recs.push_back({c.type, std::vector<uint8_t>(c.data, c.data + c.size)});
  }
  lastFormula_ = -1;
}

}  // namespace xls
