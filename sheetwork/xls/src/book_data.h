// The in-memory form of a workbook.
//
// A loaded workbook keeps its records in their original order. The records the engine owns
// (cells, rows, column widths, merged ranges, fonts, XFs, the string table and every record that
// holds offsets or counts) are parsed into the structures below and leave a placeholder in the
// record list; everything else is copied and written back unchanged.
#pragma once

#include <array>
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
  kCellString = 2,   // u.sst: string table index
  kCellBoolErr = 3,  // u.be
  kCellFormula = 4,  // u.formula: index into SheetData::formulas
};

struct Cell {
  uint16_t col;
  uint16_t xf;
  uint8_t kind;
  union {
    double num;
    uint32_t sst;
    uint32_t formula;
    struct {
      uint8_t value;
      uint8_t isError;
    } be;
  } u;
};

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
  bool set = false;
  uint16_t width = 0;  // 1/256 of a character
  uint16_t xf = 0;
  uint16_t flags = 0;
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
  std::vector<std::unique_ptr<Row>> rows;  // indexed by row number; null for no row
  std::vector<Formula> formulas;
  // SHRFMLA / ARRAY / TABLE records keyed by the anchor cell their formulas point at.
  std::map<std::pair<uint16_t, uint16_t>, std::vector<biff::RawRecord>> shared;
  std::array<ColInfo, biff::kMaxCols> cols{};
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
  TextCodec codec;
  std::string text;               // buffer behind readStr/name results
  std::u16string wide;            // scratch
  std::string error;
  std::vector<uint8_t> saved;     // saveRaw() result
};

// Reading and writing the workbook stream (book_io.cpp).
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
