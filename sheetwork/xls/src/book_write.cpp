// Building the workbook stream: globals with recomputed sheet positions, string table and XF
// checksum, then each sheet with a fresh INDEX, DIMENSIONS and cell table.
#include <algorithm>
#include <set>

#include "book_data.h"

namespace xls {

using namespace biff;

namespace {

// Marks "no value" in three places: a string no cell uses, a sheet whose INDEX has not been
// written, and a sheet with no BOUNDSHEET position.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Built once by MapStrings and read by every SheetWriter and by the SST writer, so LABELSST
// indexes and the written table agree.
struct StringMap {
  std::vector<uint32_t> newIndex;  // old index -> index in the written table, kNone if unused
  std::vector<uint32_t> order;     // written table -> old index
  // Duplicates count: three cells that use old string 5 give total 3 but only one entry in order.
  uint32_t total = 0;              // cell references
};

// Only the strings that cells still use are written, in their table order.
StringMap MapStrings(const BookData& book) {
  StringMap m;
  // Every slot starts as kNone; the first loop only marks a used string with 0, and the second
  // loop numbers it.
  m.newIndex.assign(book.sst.Count(), kNone);
  for (const auto& sheet : book.sheets) {
    if (!sheet->worksheet) continue;
    for (const auto& [r, row] : sheet->rows) {
      for (const Cell& c : row.cells) {
        if (c.kind != kCellString) continue;
        ++m.total;
        m.newIndex[c.lo] = 0;
      }
    }
  }
  // Used strings are numbered in ascending old index, so their relative order is kept: if only old
  // strings 2 and 7 are used, newIndex[2] = 0, newIndex[7] = 1 and order = {2, 7}.
  for (uint32_t i = 0; i < m.newIndex.size(); ++i) {
    if (m.newIndex[i] == kNone) continue;
    m.newIndex[i] = uint32_t(m.order.size());
    m.order.push_back(i);
  }
  return m;
}

// A row with neither its own ROW record nor cells gets no ROW record and makes no block.
bool RowUsed(const Row& r) { return r.hasRecord || !r.cells.empty(); }

// Writes one sheet's items in their stored order into the shared stream writer. It remembers where
// INDEX starts so that the DEFCOLWIDTH and DBCELL positions can be patched in later. Those patches
// need the kIndex item to come before DEFCOLWIDTH and the cell table.
class SheetWriter {
 public:
  SheetWriter(const BookData& book, const SheetData& sheet, const StringMap& strings, ByteWriter& w)
      : book_(book), sheet_(sheet), strings_(strings), w_(w) {}

  void Write() {
    for (const Item& it : sheet_.items) {
      switch (it.slot) {
        case Slot::kIndex: WriteIndex(); break;
        case Slot::kDimensions: WriteDimensions(); break;
        case Slot::kColInfo: WriteColInfo(); break;
        case Slot::kMerged: WriteMerged(); break;
        case Slot::kCells: WriteCells(); break;
        default:
          // The DEFCOLWIDTH position is the fourth field of INDEX: 4 header bytes plus the 12
          // bytes of the three fields before it. It is patched before the record is written, so
          // w_.Size() is where that record starts.
          if (it.rec.type == kDefColWidth && indexAt_ != kNone) {
            w_.Patch32(indexAt_ + 4 + 12, uint32_t(w_.Size()));
          }
          w_.Record(it.rec.type, it.rec.data.data(), it.rec.data.size());
          break;
      }
    }
    // Positions in INDEX are absolute stream positions; w_ is the whole stream.
  }

 private:
  // Lists one entry for each 32-row block that holds a used row, in the order the rows are
  // visited. For example, used rows 3, 40, 45 and 100 give blocks 0, 1 and 3. WriteIndex only uses
  // the count.
  void Blocks(std::vector<uint32_t>* firsts) const {
    uint32_t last = kNone;
    for (const auto& [r, row] : sheet_.rows) {
      if (!RowUsed(row)) continue;
      if (r / 32 != last) {
        last = r / 32;
        firsts->push_back(last);
      }
    }
  }

  void WriteIndex() {
    std::vector<uint32_t> blocks;
    Blocks(&blocks);
    // rwMac == 0 means no used row has been seen yet, because it becomes at least 1 after the
    // first one. A sheet with no used row keeps 0 and 0.
    uint32_t rwMic = 0, rwMac = 0;
    for (const auto& [r, row] : sheet_.rows) {
      if (!RowUsed(row)) continue;
      if (rwMac == 0) rwMic = r;
      rwMac = r + 1;
    }
    // After the header come a zero, the row bounds, the DEFCOLWIDTH position at +12 and one DBCELL
    // position per block from +16. WriteCells makes one DBCELL for each of the same blocks and
    // patches them in at indexAt_ + 4 + 16 + 4 * i.
    indexAt_ = w_.Begin(kIndex);
    w_.U32(0);
    w_.U32(rwMic);
    w_.U32(rwMac);
    w_.U32(0);  // DEFCOLWIDTH position, patched when it is written
    for (size_t i = 0; i < blocks.size(); ++i) w_.U32(0);  // DBCELL positions
    w_.End(indexAt_);
  }

  // Only rows with cells count here, unlike INDEX. The column span is read from each row's first
  // and last cell. Example: row 2 with cells in columns 1..4 and row 5 in columns 0..2 give rows
  // 2..6 and columns 0..5.
  void WriteDimensions() {
    uint32_t rwMic = 0, rwMac = 0;
    uint16_t colMic = 0xFFFF, colMac = 0;
    for (const auto& [r, row] : sheet_.rows) {
      if (row.cells.empty()) continue;
      if (rwMac == 0) rwMic = r;
      rwMac = r + 1;
      colMic = std::min<uint16_t>(colMic, row.cells.front().col);
      colMac = std::max<uint16_t>(colMac, uint16_t(row.cells.back().col + 1));
    }
    // With no cells, colMic would stay 0xFFFF; resetting it makes all four bounds 0.
    if (rwMac == 0) colMic = 0;
    size_t at = w_.Begin(kDimensions);
    w_.U32(rwMic);
    w_.U32(rwMac);
    w_.U16(colMic);
    w_.U16(colMac);
    w_.U16(0);
    w_.End(at);
  }

  // Runs stop at a gap or at settings that differ from the first range of the run. For example,
  // ranges 0-2 and 3-3 with equal settings and 5-5 with the same settings give two records, 0-3
  // and 5-5.
  void WriteColInfo() {
    const auto& cols = sheet_.cols;
    for (size_t i = 0; i < cols.size();) {
      // Adjacent ranges with equal settings go into one record.
      size_t e = i;
      while (e + 1 < cols.size() && cols[e + 1].first == cols[e].last + 1 && cols[e + 1].info == cols[i].info) ++e;
      size_t at = w_.Begin(kColInfo);
      w_.U16(cols[i].first);
      w_.U16(cols[e].last);
      w_.U16(cols[i].info.width);
      w_.U16(cols[i].info.xf);
      w_.U16(cols[i].info.flags);
      w_.U16(0);
      w_.End(at);
      i = e + 1;
    }
  }

  void WriteMerged() {
    const auto& m = sheet_.merges;
    // Each record holds at most 1026 ranges: 2100 ranges give records of 1026, 1026 and 48. An
    // empty list writes no record.
    for (size_t i = 0; i < m.size(); i += 1026) {
      size_t n = std::min<size_t>(1026, m.size() - i);
      size_t at = w_.Begin(kMergedCells);
      w_.U16(uint32_t(n));
      for (size_t k = i; k < i + n; ++k) {
        w_.U16(m[k].rowFirst);
        w_.U16(m[k].rowLast);
        w_.U16(m[k].colFirst);
        w_.U16(m[k].colLast);
      }
      w_.End(at);
    }
  }

  // A kept 16-byte body is copied, or a default body is built. In both cases the row number and
  // the column span are then taken from the cells, so a stale span in a kept body is not written.
  // A row without cells gets the span 0..0.
  void WriteRowRecord(uint32_t r, const Row& row) {
    uint8_t rec[16];
    if (row.hasRecord) {
      std::memcpy(rec, row.record, 16);
    } else {
      std::memset(rec, 0, 16);
      // The height keeps only its low 15 bits.
      Put16(rec + 6, sheet_.defaultRowHeight & 0x7FFF);
      Put32(rec + 12, 0x000F0100u);  // default format 15, reserved bit set
    }
    Put16(rec, r);
    Put16(rec + 2, row.cells.empty() ? 0 : row.cells.front().col);
    Put16(rec + 4, row.cells.empty() ? 0 : row.cells.back().col + 1);
    w_.Record(kRow, rec, 16);
  }

  // May use up several cells: *i is left on the last cell written, and the caller's ++i moves past
  // it.
  void WriteCell(uint32_t r, const std::vector<Cell>& cells, size_t* i) {
    const Cell& c = cells[*i];
    switch (c.kind) {
      case kCellBlank: {
        size_t e = *i;
        // Blanks on consecutive columns become one MULBLANK. Blanks in columns 2, 3, 4 and 6 give
        // MULBLANK 2..4 and BLANK 6.
        while (e + 1 < cells.size() && cells[e + 1].kind == kCellBlank &&
               cells[e + 1].col == cells[e].col + 1) {
          ++e;
        }
        if (e == *i) {
          size_t at = w_.Begin(kBlank);
          w_.U16(r);
          w_.U16(c.col);
          w_.U16(c.xf);
          w_.End(at);
        } else {
          size_t at = w_.Begin(kMulBlank);
          w_.U16(r);
          w_.U16(c.col);
          for (size_t k = *i; k <= e; ++k) w_.U16(cells[k].xf);
          w_.U16(cells[e].col);
          w_.End(at);
        }
        *i = e;
        break;
      }
      case kCellNumber: {
        uint32_t rk;
        // The 4-byte RK form is used when DoubleToRk accepts the value; otherwise the 8-byte
        // NUMBER form is used.
        if (DoubleToRk(c.Num(), &rk)) {
          size_t at = w_.Begin(kRk);
          w_.U16(r);
          w_.U16(c.col);
          w_.U16(c.xf);
          w_.U32(rk);
          w_.End(at);
        } else {
          size_t at = w_.Begin(kNumber);
          w_.U16(r);
          w_.U16(c.col);
          w_.U16(c.xf);
          w_.Double(c.Num());
          w_.End(at);
        }
        break;
      }
      case kCellString: {
        size_t at = w_.Begin(kLabelSst);
        w_.U16(r);
        w_.U16(c.col);
        w_.U16(c.xf);
        // The old table index is replaced by the cell's string position in the written table,
        // taken from MapStrings.
        w_.U32(strings_.newIndex[c.lo]);
        w_.End(at);
        break;
      }
      case kCellBoolErr: {
        size_t at = w_.Begin(kBoolErr);
        w_.U16(r);
        w_.U16(c.col);
        w_.U16(c.xf);
        w_.U8(c.lo);
        w_.U8(c.hi);
        w_.End(at);
        break;
      }
      case kCellFormula: {
        const Formula& f = sheet_.formulas[c.lo];
        // The body is copied as stored, then its row, column and XF are overwritten with the
        // cell's own. The pointer is taken only after Record, because Record may have moved the
        // buffer; +4 skips the record header.
        size_t at = w_.Size();
        w_.Record(kFormula, f.body.data(), f.body.size());
        uint8_t* p = w_.Bytes().data() + at + 4;
        Put16(p, r);
        Put16(p + 2, c.col);
        Put16(p + 4, c.xf);
        // The shared/array/table record follows the first formula that points at its anchor.
        if (f.body.size() >= 27 && Get16(f.body.data() + 20) >= 5 &&
            (f.body[22] == 0x01 || f.body[22] == 0x02)) {
          // The anchor's row and column are read from the body. emitted_ sends the anchor's
          // records out once per sheet, however many formulas point at that anchor.
          auto key = std::make_pair(Get16(f.body.data() + 23), Get16(f.body.data() + 25));
          auto it = sheet_.shared.find(key);
          if (it != sheet_.shared.end() && emitted_.insert(key).second) {
            for (const auto& rec : it->second) w_.Record(rec.type, rec.data.data(), rec.data.size());
          }
        }
        // Any string records of the formula follow it, after any shared record.
        for (const auto& rec : f.stringRecs) w_.Record(rec.type, rec.data.data(), rec.data.size());
        break;
      }
    }
  }

  // Each 32-row block that has a used row gets all its ROW records, then each row's cells, then a
  // DBCELL. After the last block, the DBCELL positions are patched into INDEX.
  void WriteCells() {
    std::vector<uint32_t> dbcells;
    const auto& rows = sheet_.rows;
    std::vector<std::pair<uint32_t, const Row*>> used;
    std::vector<size_t> cellStarts;
    for (auto it = rows.begin(); it != rows.end();) {
      // One block: the used rows of 32 consecutive row numbers.
      const uint32_t block = it->first / 32;
      used.clear();
      for (; it != rows.end() && it->first / 32 == block; ++it) {
        if (RowUsed(it->second)) used.push_back({it->first, &it->second});
      }
      // Empty blocks write nothing, the same as Blocks(), so the DBCELL count matches the INDEX
      // placeholders.
      if (used.empty()) continue;
      size_t firstRow = w_.Size();
      for (const auto& [r, row] : used) WriteRowRecord(r, *row);
      cellStarts.clear();
      for (const auto& [r, row] : used) {
        cellStarts.push_back(w_.Size());
        const auto& cells = row->cells;
        for (size_t i = 0; i < cells.size(); ++i) WriteCell(r, cells, &i);
      }
      size_t at = w_.Begin(kDbCell);
      dbcells.push_back(uint32_t(at));
      // The first DBCELL field is the distance back from the DBCELL to the block's first ROW
      // record.
      w_.U32(uint32_t(at - firstRow));
      // Offsets to each row's first cell: the first from the second ROW record, the others from
      // the previous row's first cell.
      size_t prev = firstRow + 20;
      // Each ROW record is 20 bytes (4 header + 16). Example: ROW records at 1000 and 1020, first
      // row's cells at 1040 and second row's at 1100 give offsets 20 and 60.
      for (size_t k = 0; k < cellStarts.size(); ++k) {
        w_.U16(uint32_t(cellStarts[k] - prev));
        prev = cellStarts[k];
      }
      w_.End(at);
    }
    // When the sheet wrote no INDEX, the positions are not stored anywhere.
    if (indexAt_ != kNone) {
      for (size_t i = 0; i < dbcells.size(); ++i) w_.Patch32(indexAt_ + 4 + 16 + 4 * i, dbcells[i]);
    }
  }

  const BookData& book_;
  const SheetData& sheet_;
  const StringMap& strings_;
  ByteWriter& w_;
  // Stays kNone when the sheet has no kIndex item; then no DEFCOLWIDTH or DBCELL position is
  // patched.
  size_t indexAt_ = kNone;
  // Anchors whose shared, array or table records have already gone out in this sheet.
  std::set<std::pair<uint16_t, uint16_t>> emitted_;
};

// An upper bound of the stream's size, so that the buffer is allocated once instead of growing
// to twice what it holds.
size_t EstimateSize(const BookData& book) {
  size_t n = 65536;
  // Adds 4 header bytes plus the body for each stored record.
  auto items = [&](const std::vector<Item>& list) {
    for (const Item& it : list) n += 4 + it.rec.data.size();
  };
  items(book.globals);
  for (const auto& f : book.fonts) n += 4 + f.data.size();
  // Each XF record is 4 header bytes plus a 20-byte body.
  n += book.xfs.size() * 24;
  n += book.sst.ArenaSize() + book.sst.Count() / 8 + 8 * 256;  // CONTINUE headers, EXTSST
  for (const auto& sheet : book.sheets) {
    items(sheet->items);
    n += sheet->cols.size() * 16 + sheet->merges.size() * 8 + 64 * 16;  // COLINFO, MERGEDCELLS
    for (const auto& [r, row] : sheet->rows) {
      n += 20 + 2 + 8;  // ROW, its DBCELL offset and a share of the DBCELL header
      for (const Cell& c : row.cells) {
        if (c.kind == kCellFormula) {
          const Formula& f = sheet->formulas[c.lo];
          n += 4 + f.body.size();
          for (const auto& rec : f.stringRecs) n += 4 + rec.data.size();
        } else {
          n += 18;  // NUMBER, the longest plain cell record
        }
      }
    }
    n += sheet->rows.size() / 32 * 4 + 8;  // INDEX entries
    for (const auto& [anchor, recs] : sheet->shared) {
      for (const auto& rec : recs) n += 4 + rec.data.size();
    }
  }
  return n;
}

}  // namespace

// MapStrings runs first so that the SST and every LABELSST use the same numbering. Globals are
// written in item order. BOUNDSHEET positions start as 0 and are patched once each sheet's start
// is known. Sheets follow in index order. On failure, *stream is left as it was.
bool BuildWorkbook(const BookData& book, std::vector<uint8_t>* stream, std::string* error) {
  if (book.globals.empty()) {
    *error = "a new workbook needs at least one sheet";
    return false;
  }
  StringMap strings = MapStrings(book);
  ByteWriter w;
  w.Bytes().reserve(EstimateSize(book));
  std::vector<size_t> boundAt(book.sheets.size(), kNone);
  for (const Item& it : book.globals) {
    switch (it.slot) {
      case Slot::kBoundSheet: {
        // it.arg is the index of the sheet this BOUNDSHEET belongs to.
        const SheetData& s = *book.sheets[it.arg];
        size_t at = w.Begin(kBoundSheet);
        // A placeholder for the sheet's stream position, patched in the loop after the globals.
        w.U32(0);
        w.Raw(s.boundTail.data(), s.boundTail.size());
        w.End(at);
        // A sheet that has no BOUNDSHEET item keeps kNone and is not written at all.
        boundAt[it.arg] = at;
        break;
      }
      case Slot::kFonts:
        for (const auto& f : book.fonts) w.Record(f.type, f.data.data(), f.data.size());
        break;
      case Slot::kXfs:
        for (const auto& xf : book.xfs) w.Record(kXf, xf.data(), 20);
        break;
      case Slot::kXfCrc: {
        // A copy of the stored body. If it has at least 20 bytes, the XF count at 14 and a CRC
        // chained over every XF body in order, at 16, are recomputed; a shorter body is written
        // unchanged.
        std::vector<uint8_t> d = it.rec.data;
        if (d.size() >= 20) {
          uint32_t crc = 0;
          for (const auto& xf : book.xfs) crc = MsoCrc32(crc, xf.data(), 20);
          Put16(&d[14], uint32_t(book.xfs.size()));
          Put32(&d[16], crc);
        }
        w.Record(kXfCrc, d.data(), d.size());
        break;
      }
      case Slot::kSst:
        // The SST gets the old indexes of the used strings in written order, plus the total number
        // of cell references.
        book.sst.Write(w, 0, strings.order, strings.total);
        break;
      default:
        if (it.rec.type == kSupBook && it.rec.data.size() == 4 && Get16(&it.rec.data[2]) == 0x0401) {
          // The workbook's own SUPBOOK counts its sheets.
          uint8_t d[4];
          // The sheet count is the current one; every other SUPBOOK is copied unchanged.
          Put16(d, uint32_t(book.sheets.size()));
          Put16(d + 2, 0x0401);
          w.Record(kSupBook, d, 4);
          break;
        }
        w.Record(it.rec.type, it.rec.data.data(), it.rec.data.size());
        break;
    }
  }
  for (size_t i = 0; i < book.sheets.size(); ++i) {
    if (boundAt[i] == kNone) continue;
    // +4 skips the header; the value is the offset where this sheet's first record starts.
    w.Patch32(boundAt[i] + 4, uint32_t(w.Size()));
    SheetWriter(book, *book.sheets[i], strings, w).Write();
  }
  // Checked once everything is written; the limit is the largest signed 32-bit value.
  if (w.Size() > 0x7FFFFFFF) {
    *error = "workbook too large";
    return false;
  }
  *stream = std::move(w.Bytes());
  return true;
}

}  // namespace xls
