// The in-memory form of a workbook.
//
// A loaded workbook keeps its records in their original order. The records the engine owns
// (cells, rows, column widths, merged ranges, fonts, XFs, the string table and every record that
// holds offsets or counts) are parsed into the structures below and leave a placeholder in the
// record list; everything else is copied and written back unchanged.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "biff.h"
#include "container.h"
#include "string_table.h"
#include "text_codec.h"
#include "xls/xls.h"

namespace xls {

enum class Slot : uint8_t {
  kRaw,         // rec is written as it is
  kBoundSheet,  // the BOUNDSHEET of sheet `arg`
  kFonts,       // all FONT records
  kXfs,         // all XF records
  kXfCrc,       // the XF checksum, recomputed
  kSst,         // SST + CONTINUE + EXTSST
  kIndex,       // INDEX of the sheet
  kDimensions,  // DIMENSIONS of the sheet
  kCells,       // ROW blocks with cells and DBCELLs
  kColInfo,     // COLINFO records
  kMerged,      // MERGEDCELLS records
};

struct Item {
  Slot slot = Slot::kRaw;
  uint32_t arg = 0;
  biff::RawRecord rec;
};

enum CellKind : uint8_t {
  kCellBlank = 0,
  kCellNumber = 1,
  kCellString = 2,   // lo: string table index
  kCellBoolErr = 3,  // lo: value, hi: 1 for an error code
  kCellFormula = 4,  // lo: index into SheetData::formulas
};

// One cell, 12 bytes: a full sheet of short texts costs about what its file does.
struct Cell {
  uint8_t col;   // 0..255
  uint8_t kind;  // CellKind
  uint16_t xf;
  uint32_t lo;   // number: low half of the double; string: table index; formula: index;
                 // boolean/error: the value
  uint32_t hi;   // number: high half; boolean/error: 1 for an error

  double Num() const {
    uint64_t bits = (uint64_t(hi) << 32) | lo;
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  void SetNum(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    lo = uint32_t(bits);
    hi = uint32_t(bits >> 32);
  }
};
static_assert(sizeof(Cell) == 12, "cells stay small");

struct Row {
  std::vector<Cell> cells;  // sorted by column
  bool hasRecord = false;   // the file had a ROW record (height, flags, default format)
  uint8_t record[16] = {};  // its payload; row and column fields are rewritten on save
};

struct Formula {
  std::vector<uint8_t> body;                // FORMULA payload
  std::vector<biff::RawRecord> stringRecs;  // STRING with its CONTINUEs (cached text result)
};

struct ColInfo {
  uint16_t width = 0;  // 1/256 of a character
  uint16_t xf = 0;
  uint16_t flags = 0;
  bool operator==(const ColInfo&) const = default;
};

// Column settings as disjoint ranges in column order (as COLINFO records hold them), so that a
// sheet costs nothing for columns it does not describe.
struct ColRange {
  uint16_t first, last;
  ColInfo info;
};

struct Ref {
  uint16_t rowFirst, rowLast, colFirst, colLast;
};

struct SheetData {
  std::vector<uint8_t> boundTail;  // BOUNDSHEET payload after the stream position
  std::string name;                // narrow, for name()
  bool worksheet = false;          // false: a chart or other substream kept as it is
  std::vector<Item> items;         // the substream's records in order, with placeholders

  // Worksheet content.
  // Rows by number, only those that exist: a sparse map keeps a hostile file that names far
  // rows from costing more than its records.
  std::map<uint32_t, Row> rows;
  // The row of the last lookup: reading cell by cell, row after row, finds each row in constant
  // time. Map iterators stay valid while rows are added; ShiftSheetRows renumbers rows and
  // resets it.
  mutable std::map<uint32_t, Row>::iterator cursor = rows.end();

  // The row `number`, or null; moves the cursor.
  Row* FindRow(uint32_t number) const {
    auto& r = const_cast<std::map<uint32_t, Row>&>(rows);
    if (cursor != r.end()) {
      if (cursor->first == number) return &cursor->second;
      auto next = std::next(cursor);
      if (next != r.end() && next->first == number) {
        cursor = next;
        return &cursor->second;
      }
    }
    auto found = r.find(number);
    if (found == r.end()) return nullptr;
    cursor = found;
    return &found->second;
  }
  // The row `number`, made when missing; moves the cursor.
  Row* MakeRow(uint32_t number) {
    if (Row* row = FindRow(number)) return row;
    cursor = rows.try_emplace(cursor != rows.end() ? std::next(cursor) : rows.end(), number);
    return &cursor->second;
  }
  // The cell (r, c) as read from a file, with this format and kind and no value yet: a later
  // record for the same cell replaces the earlier one. Null for a column past the last.
  Cell* PlaceCell(uint16_t r, uint16_t c, uint16_t xf, uint8_t kind) {
    if (c >= biff::kMaxCols) return nullptr;
    auto& cells = MakeRow(r)->cells;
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
      *it = cell;
      return &*it;
    }
    return &*cells.insert(it, cell);
  }
  std::vector<Formula> formulas;
  // SHRFMLA / ARRAY / TABLE records keyed by the anchor cell their formulas point at.
  std::map<std::pair<uint16_t, uint16_t>, std::vector<biff::RawRecord>> shared;
  std::vector<ColRange> cols;

  // The settings of column c, or null.
  const ColInfo* ColAt(int c) const {
    for (const ColRange& r : cols) {
      if (c >= r.first && c <= r.last) return &r.info;
    }
    return nullptr;
  }
  // Gives columns first..last these settings, replacing what they had.
  void SetCols(uint16_t first, uint16_t last, const ColInfo& info) {
    std::vector<ColRange> out;
    out.reserve(cols.size() + 2);
    bool placed = false;
    for (const ColRange& r : cols) {
      if (!placed && r.first > last) {
        out.push_back({first, last, info});
        placed = true;
      }
      if (r.last < first || r.first > last) {
        out.push_back(r);
        continue;
      }
      if (r.first < first) out.push_back({r.first, uint16_t(first - 1), r.info});
      if (!placed) {
        out.push_back({first, last, info});
        placed = true;
      }
      if (r.last > last) out.push_back({uint16_t(last + 1), r.last, r.info});
    }
    if (!placed) out.push_back({first, last, info});
    cols.swap(out);
  }
  std::vector<Ref> merges;
  uint16_t defaultRowHeight = 0x00FF;  // twips, for new ROW records
};

struct BookData {
  OleEntry container;             // root storage; the workbook stream is rebuilt on save
  std::vector<Item> globals;
  std::vector<biff::RawRecord> fonts;
  std::vector<std::array<uint8_t, 20>> xfs;
  StringTable sst;
  std::vector<std::unique_ptr<SheetData>> sheets;
  std::vector<std::unique_ptr<Sheet>> sheetObjects;
  std::map<int, std::unique_ptr<Format>> formats;
  bool loaded = false;            // has globals (loaded or created)
  bool readOnly = false;          // read from an Excel 2.x-95 file: never written
  TextCodec codec;
  std::string text;               // buffer behind readStr/name results
  std::u16string wide;            // scratch
  std::string error;
  std::vector<uint8_t> saved;     // saveRaw() result
};

// Reading (book_read.cpp) and writing (book_write.cpp) the workbook stream.
bool ParseWorkbook(BookData* book, const uint8_t* stream, size_t size);
bool BuildWorkbook(const BookData& book, std::vector<uint8_t>* stream, std::string* error);
// Globals and one empty worksheet of a new book.
void CreateDefaultGlobals(BookData* book);
std::unique_ptr<SheetData> CreateDefaultSheet(const BookData& book);

// Moving rows (shift.cpp): everything in a worksheet that names rows at or below `first` moves
// down by `count`.
void ShiftSheetRows(SheetData* sheet, int first, int count);

// The default cell XF (the one cells without a format of their own use).
uint16_t DefaultCellXf(const BookData& book);

}  // namespace xls
