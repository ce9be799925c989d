// Parsing a BIFF8 workbook stream: the globals, then each sheet's substream at its BOUNDSHEET
// position, each byte of the stream at most once.
#include <algorithm>

#include "book_data.h"
#include "globals_parser.h"
#include "sheet_parser.h"

namespace xls {

using namespace biff;

namespace {

bool Fail(BookData* book, const std::string& why) {
  book->error = why;
  return false;
}

// Every worksheet gets a DIMENSIONS and a cell table position, in the order Excel uses.
void PlaceComputedRecords(SheetData* sheet) {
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

}  // namespace

bool ParseWorkbook(BookData* book, const uint8_t* stream, size_t size) {
  std::vector<uint32_t> offsets;
  size_t globalsEnd = 0, kept = 0;
  if (!GlobalsParser(book, &kept).Parse(stream, size, &offsets, &globalsEnd)) return false;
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
    if (book->sheets[i]->worksheet) PlaceComputedRecords(book->sheets[i].get());
  }
  return true;
}

}  // namespace xls
