// Parsing the workbook stream: globals, then each sheet's substream at its BOUNDSHEET position.
#include <algorithm>

#include "book_data.h"

namespace xls {

using namespace biff;

namespace {

// Limits far above what real workbooks hold, which keep a crafted one from costing more memory
// than a small multiple of its size: every record kept as it is costs a fixed overhead besides
// its bytes, and so does every sheet.
constexpr size_t kMaxKeptRecords = 1000000;
constexpr size_t kMaxSheets = 32767;

bool Fail(BookData* book, const std::string& why) {
  book->error = why;
  return false;
}

// Reads an XLUnicodeString (2-byte count, option byte, characters) that may run on in CONTINUE
// records, starting at `offset` of the first payload.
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

class SheetParser {
 public:
  SheetParser(BookData* book, SheetData* sheet, size_t* kept) : book_(book), sheet_(sheet), kept_(kept) {}
  // Parses the substream at `start`; *end gets the position after its EOF.
  bool Parse(const uint8_t* stream, size_t size, size_t start, size_t* end);

 private:
  Row* RowAt(uint16_t r) { return sheet_->MakeRow(r); }
  Cell* Put(uint16_t r, uint16_t c, uint16_t xf, uint8_t kind);
  void MarkCellTable() {
    if (cellsAt_ < 0) {
      cellsAt_ = int(sheet_->items.size());
      sheet_->items.push_back({Slot::kCells, 0, {}});
    }
  }
  void Keep(const RecordView& r) {
    ++*kept_;
    sheet_->items.push_back({Slot::kRaw, 0, {r.type, std::vector<uint8_t>(r.data, r.data + r.size)}});
  }
  std::vector<std::pair<const uint8_t*, size_t>> WithContinues(const RecordView& first,
                                                               RecordReader& reader);

  BookData* book_;
  SheetData* sheet_;
  size_t* kept_;  // records kept as they are, in the whole workbook
  int cellsAt_ = -1;
  int lastFormula_ = -1;  // formulas index of the last FORMULA, while SHRFMLA/STRING may follow
  std::pair<uint16_t, uint16_t> lastAnchor_{};
};

Cell* SheetParser::Put(uint16_t r, uint16_t c, uint16_t xf, uint8_t kind) {
  if (c >= kMaxCols) return nullptr;
  MarkCellTable();
  Row* row = RowAt(r);
  auto& cells = row->cells;
  Cell cell{};
  cell.col = uint8_t(c);
  cell.xf = xf;
  cell.kind = kind;
  if (cells.empty() || cells.back().col < c) {
    cells.push_back(cell);
    return &cells.back();
  }
  auto it = std::lower_bound(cells.begin(), cells.end(), c,
                             [](const Cell& a, uint16_t col) { return a.col < col; });
  if (it != cells.end() && it->col == c) {
    *it = cell;  // a later record for the same cell wins
    return &*it;
  }
  return &*cells.insert(it, cell);
}

std::vector<std::pair<const uint8_t*, size_t>> SheetParser::WithContinues(const RecordView& first,
                                                                          RecordReader& reader) {
  std::vector<std::pair<const uint8_t*, size_t>> segs{{first.data, first.size}};
  RecordView r;
  while (reader.PeekType() == kContinue && reader.Next(&r)) segs.push_back({r.data, r.size});
  return segs;
}

bool SheetParser::Parse(const uint8_t* stream, size_t size, size_t start, size_t* end) {
  RecordReader reader(stream, size, start);
  *end = size;
  RecordView r;
  if (!reader.Next(&r) || r.type != kBof || r.size < 4) return Fail(book_, "sheet does not start with BOF");
  uint16_t vers = Get16(r.data), dt = Get16(r.data + 2);
  if (vers != kBiff8Version) return Fail(book_, "sheet is not BIFF8");
  sheet_->worksheet = (dt == kBofWorksheet);
  Keep(r);
  if (sheet_->worksheet) sheet_->items.push_back({Slot::kIndex, 0, {}});

  int depth = 0;  // nesting of embedded substreams (charts inside a worksheet)
  bool haveDimensions = false, haveColInfo = false, haveMerged = false;
  while (true) {
    if (*kept_ > kMaxKeptRecords) return Fail(book_, "too many records");
    if (!reader.Next(&r)) {
      if (reader.Bad()) return Fail(book_, "sheet record runs past the end of the stream");
      // A substream without EOF ends with the stream; the EOF is supplied.
      sheet_->items.push_back({Slot::kRaw, 0, {kEof, {}}});
      break;
    }
    if (!sheet_->worksheet || depth > 0) {
      if (r.type == kBof) ++depth;
      if (r.type == kIndex || r.type == kDbCell) continue;  // offsets that would go stale
      Keep(r);
      if (r.type == kEof) {
        if (depth == 0) {
          *end = reader.Position();
          break;
        }
        --depth;
      }
      continue;
    }
    if (r.type != kShrFmla && r.type != kArray && r.type != kTable && r.type != kString &&
        r.type != kContinue) {
      lastFormula_ = -1;
    }
    const uint8_t* d = r.data;
    switch (r.type) {
      case kBof:
        ++depth;
        Keep(r);
        break;
      case kEof:
        Keep(r);
        *end = reader.Position();
        return true;
      case kIndex:
      case kDbCell:
        break;
      case kDimensions:
        if (!haveDimensions) sheet_->items.push_back({Slot::kDimensions, 0, {}});
        haveDimensions = true;
        break;
      case kDefaultRowHeight:
        if (r.size >= 4 && Get16(d + 2) != 0) sheet_->defaultRowHeight = Get16(d + 2);
        Keep(r);
        break;
      case kColInfo:
        if (!haveColInfo) sheet_->items.push_back({Slot::kColInfo, 0, {}});
        haveColInfo = true;
        if (r.size >= 10) {
          uint16_t first = Get16(d), last = std::min<uint16_t>(Get16(d + 2), kMaxCols - 1);
          if (first <= last) sheet_->SetCols(first, last, {Get16(d + 4), Get16(d + 6), Get16(d + 8)});
        }
        break;
      case kMergedCells:
        if (!haveMerged) sheet_->items.push_back({Slot::kMerged, 0, {}});
        haveMerged = true;
        if (r.size >= 2) {
          uint32_t n = std::min<uint32_t>(Get16(d), (r.size - 2) / 8);
          for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* p = d + 2 + 8 * i;
            Ref ref{Get16(p), Get16(p + 2), Get16(p + 4), Get16(p + 6)};
            if (ref.rowFirst <= ref.rowLast && ref.colFirst <= ref.colLast &&
                ref.colLast < kMaxCols) {
              sheet_->merges.push_back(ref);
            }
          }
        }
        break;
      case kRow:
        if (r.size >= 16) {
          MarkCellTable();
          Row* row = RowAt(Get16(d));
          row->hasRecord = true;
          std::memcpy(row->record, d, 16);
        }
        break;
      case kNumber:
        if (r.size >= 14) {
          if (Cell* c = Put(Get16(d), Get16(d + 2), Get16(d + 4), kCellNumber)) {
            c->SetNum(GetDouble(d + 6));
          }
        }
        break;
      case kRk:
        if (r.size >= 10) {
          if (Cell* c = Put(Get16(d), Get16(d + 2), Get16(d + 4), kCellNumber)) {
            c->SetNum(RkToDouble(Get32(d + 6)));
          }
        }
        break;
      case kMulRk:
        if (r.size >= 6) {
          uint16_t row = Get16(d), first = Get16(d + 2);
          uint32_t n = (r.size - 6) / 6;
          for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* p = d + 4 + 6 * i;
            if (Cell* c = Put(row, uint16_t(first + i), Get16(p), kCellNumber)) {
              c->SetNum(RkToDouble(Get32(p + 2)));
            }
          }
        }
        break;
      case kBlank:
        if (r.size >= 6) Put(Get16(d), Get16(d + 2), Get16(d + 4), kCellBlank);
        break;
      case kMulBlank:
        if (r.size >= 6) {
          uint16_t row = Get16(d), first = Get16(d + 2);
          uint32_t n = (r.size - 6) / 2;
          for (uint32_t i = 0; i < n; ++i) Put(row, uint16_t(first + i), Get16(d + 4 + 2 * i), kCellBlank);
        }
        break;
      case kBoolErr:
        if (r.size >= 8) {
          if (Cell* c = Put(Get16(d), Get16(d + 2), Get16(d + 4), kCellBoolErr)) {
            c->lo = d[6];
            c->hi = d[7] ? 1 : 0;
          }
        }
        break;
      case kLabelSst:
        if (r.size >= 10) {
          uint32_t isst = Get32(d + 6);
          if (isst < book_->sst.Count()) {
            if (Cell* c = Put(Get16(d), Get16(d + 2), Get16(d + 4), kCellString)) c->lo = isst;
          } else {
            // A reference past the table: the cell keeps its format and loses the value.
            Put(Get16(d), Get16(d + 2), Get16(d + 4), kCellBlank);
          }
        }
        break;
      case kLabel:
      case kRString:
        if (r.size >= 6) {
          auto segs = WithContinues(r, reader);
          std::u16string text;
          std::vector<uint8_t> runs;
          uint32_t index;
          bool rich = r.type == kRString;
          if (ReadContinuedString(segs, 6, &text, &runs, rich) &&
              book_->sst.AddInline(text, runs.data(), uint32_t(runs.size() / 4), &index)) {
            if (Cell* c = Put(Get16(d), Get16(d + 2), Get16(d + 4), kCellString)) c->lo = index;
          }
        }
        break;
      case kFormula:
        if (r.size >= 22) {
          uint16_t row = Get16(d), col = Get16(d + 2);
          if (Cell* c = Put(row, col, Get16(d + 4), kCellFormula)) {
            c->lo = uint32_t(sheet_->formulas.size());
            Formula f;
            f.body.assign(d, d + r.size);
            sheet_->formulas.push_back(std::move(f));
            lastFormula_ = int(c->lo);
            lastAnchor_ = {row, col};
            // A formula that points at a shared or array formula names its anchor cell.
            uint16_t cce = Get16(d + 20);
            if (cce >= 5 && r.size >= 27 && (d[22] == 0x01 || d[22] == 0x02)) {
              lastAnchor_ = {Get16(d + 23), Get16(d + 25)};
            }
          }
        }
        break;
      case kShrFmla:
      case kArray:
      case kTable:
        if (lastFormula_ >= 0) {
          sheet_->shared[lastAnchor_].push_back({r.type, std::vector<uint8_t>(r.data, r.data + r.size)});
        }
        // Without a formula before it the record belongs to nothing and is dropped.
        break;
      case kString:
        if (lastFormula_ >= 0) {
          auto& recs = sheet_->formulas[size_t(lastFormula_)].stringRecs;
          recs.push_back({r.type, std::vector<uint8_t>(r.data, r.data + r.size)});
          RecordView c;
          while (reader.PeekType() == kContinue && reader.Next(&c)) {
            recs.push_back({c.type, std::vector<uint8_t>(c.data, c.data + c.size)});
          }
          lastFormula_ = -1;
        }
        break;
      default:
        Keep(r);
        break;
    }
  }
  return true;
}

bool ParseGlobals(BookData* book, const uint8_t* stream, size_t size,
                  std::vector<uint32_t>* sheetOffsets, size_t* end, size_t* kept) {
  RecordReader reader(stream, size);
  RecordView r;
  if (!reader.Next(&r) || r.type != kBof || r.size < 4) {
    // BIFF2 to BIFF4 start with other BOF numbers.
    if (size >= 4 && (Get16(stream) == 0x0009 || Get16(stream) == 0x0209 ||
                      Get16(stream) == 0x0409)) {
      return Fail(book, "BIFF2-BIFF4 workbooks are not supported");
    }
    return Fail(book, "workbook stream does not start with BOF");
  }
  uint16_t vers = Get16(r.data), dt = Get16(r.data + 2);
  if (vers != kBiff8Version) {
    return Fail(book, vers == 0x0500 ? "BIFF5 (Excel 5/95) workbooks are not supported"
                                     : "unsupported BIFF version");
  }
  if (dt != kBofGlobals) return Fail(book, "workbook stream does not start with globals");
  book->globals.push_back({Slot::kRaw, 0, {r.type, std::vector<uint8_t>(r.data, r.data + r.size)}});

  bool haveFonts = false, haveXfs = false, haveSst = false;
  while (true) {
    if (++*kept > kMaxKeptRecords) return Fail(book, "too many records");
    if (!reader.Next(&r)) {
      if (reader.Bad()) return Fail(book, "globals record runs past the end of the stream");
      return Fail(book, "globals have no EOF");
    }
    const uint8_t* d = r.data;
    switch (r.type) {
      case kFilePass:
        return Fail(book, "encrypted workbooks are not supported");
      case kBoundSheet:
        if (r.size < 8) return Fail(book, "BOUNDSHEET too short");
        {
          auto sheet = std::make_unique<SheetData>();
          sheet->boundTail.assign(d + 4, d + r.size);
          // Name: ShortXLUnicodeString after hsState and dt.
          std::u16string name;
          uint8_t cch = d[6];
          if (r.size >= 8) {
            bool wide = d[7] & 1;
            size_t need = 8 + size_t(cch) * (wide ? 2 : 1);
            if (need <= r.size) {
              for (size_t i = 0; i < cch; ++i) {
                name.push_back(wide ? char16_t(Get16(d + 8 + 2 * i)) : char16_t(d[8 + i]));
              }
            }
          }
          book->codec.FromUtf16(name.data(), name.size(), &sheet->name);
          if (book->sheets.size() >= kMaxSheets) return Fail(book, "too many sheets");
          book->globals.push_back({Slot::kBoundSheet, uint32_t(book->sheets.size()), {}});
          sheetOffsets->push_back(Get32(d));
          book->sheets.push_back(std::move(sheet));
        }
        break;
      case kFont:
        if (!haveFonts) book->globals.push_back({Slot::kFonts, 0, {}});
        haveFonts = true;
        book->fonts.push_back({r.type, std::vector<uint8_t>(d, d + r.size)});
        break;
      case kXf:
        if (r.size < 20) return Fail(book, "XF record too short");
        if (!haveXfs) book->globals.push_back({Slot::kXfs, 0, {}});
        haveXfs = true;
        book->xfs.emplace_back();
        std::memcpy(book->xfs.back().data(), d, 20);
        break;
      case kXfCrc:
        book->globals.push_back({Slot::kXfCrc, 0, {r.type, std::vector<uint8_t>(d, d + r.size)}});
        break;
      case kSst: {
        if (haveSst) return Fail(book, "two shared string tables");
        haveSst = true;
        ContinuedReader in;
        in.AddSegment(d, r.size);
        RecordView c;
        while (reader.PeekType() == kContinue && reader.Next(&c)) in.AddSegment(c.data, c.size);
        if (!book->sst.Parse(in, &book->error)) return false;
        book->globals.push_back({Slot::kSst, 0, {}});
        break;
      }
      case kExtSst:
        break;  // rebuilt with the string table
      case kEof:
        if (!haveSst) {
          // Cells may need a string table later; it goes before the EOF.
          book->globals.push_back({Slot::kSst, 0, {}});
        }
        book->globals.push_back({Slot::kRaw, 0, {r.type, {}}});
        if (!haveXfs) return Fail(book, "workbook has no XF records");
        *end = reader.Position();
        return true;
      default:
        book->globals.push_back({Slot::kRaw, 0, {r.type, std::vector<uint8_t>(d, d + r.size)}});
        break;
    }
  }
}

}  // namespace

bool ParseWorkbook(BookData* book, const uint8_t* stream, size_t size) {
  std::vector<uint32_t> offsets;
  size_t globalsEnd = 0, kept = 0;
  if (!ParseGlobals(book, stream, size, &offsets, &globalsEnd, &kept)) return false;
  // Each byte of the stream is parsed once at most: substreams may not overlap each other or
  // the globals (several sheets naming one substream would multiply what it costs).
  std::map<size_t, size_t> taken{{0, globalsEnd}};  // start -> end, disjoint
  auto overlaps = [&](size_t a, size_t b) {
    auto next = taken.lower_bound(a);
    if (next != taken.end() && next->first < b) return true;
    return next != taken.begin() && std::prev(next)->second > a;
  };
  for (size_t i = 0; i < book->sheets.size(); ++i) {
    if (offsets[i] >= size) return Fail(book, "sheet position outside the workbook stream");
    if (overlaps(offsets[i], size_t(offsets[i]) + 1)) return Fail(book, "sheets overlap");
    SheetParser parser(book, book->sheets[i].get(), &kept);
    size_t end;
    if (!parser.Parse(stream, size, offsets[i], &end)) return false;
    if (overlaps(offsets[i], end)) return Fail(book, "sheets overlap");
    taken[offsets[i]] = end;
    SheetData* sheet = book->sheets[i].get();
    if (sheet->worksheet) {
      // Every worksheet gets a DIMENSIONS and a cell table position, in the order Excel uses.
      auto& items = sheet->items;
      auto find = [&](Slot s) {
        return std::find_if(items.begin(), items.end(), [s](const Item& it) { return it.slot == s; });
      };
      auto cells = find(Slot::kCells);
      auto dims = find(Slot::kDimensions);
      if (cells == items.end()) {
        auto at = dims;
        if (at != items.end()) {
          ++at;
        } else {
          at = std::find_if(items.begin(), items.end(),
                            [](const Item& it) { return it.slot == Slot::kRaw && it.rec.type == kWindow2; });
          if (at == items.end()) at = items.end() - 1;  // before the EOF
        }
        items.insert(at, {Slot::kCells, 0, {}});
      }
      cells = find(Slot::kCells);
      dims = find(Slot::kDimensions);
      if (dims == items.end() || dims > cells) {
        if (dims != items.end()) items.erase(dims);
        cells = find(Slot::kCells);
        items.insert(cells, {Slot::kDimensions, 0, {}});
      }
    }
  }
  return true;
}

}  // namespace xls
