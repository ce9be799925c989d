// ExportTable: rows of texts into a new workbook, continued on further sheets when one is full.
#include <algorithm>
#include <string>

#include "sheetwork.h"
#include "xls/xls.h"

namespace {

// Rows of one sheet: its heading and 65,535 data rows.
constexpr int kRowsPerSheet = 65536;
constexpr int kMaxColumns = 256;
// Sheet names are at most 31 characters; a continuation adds " 9999" at most.
constexpr size_t kMaxSheetName = 26;

}  // namespace

VORLIX_EXPORT bool ExportTable(const char* outputPath, const char* sheetName,
                               const char* const* cells, int rows, int columns) {
  if (!outputPath || !sheetName || rows < 1 || columns < 1 || columns > kMaxColumns || !cells) {
    return false;
  }
  const std::string name(sheetName);
  if (name.empty() || name.size() > kMaxSheetName) return false;
  const long long dataRows = rows - 1;
  const long long sheets = dataRows == 0 ? 1 : (dataRows + kRowsPerSheet - 2) / (kRowsPerSheet - 1);
  if (sheets > 9999) return false;

  xls::Book* book = xls::Book::create();
  if (!book) return false;
  bool written = true;
  for (long long s = 0; s < sheets && written; ++s) {
    const std::string title = s == 0 ? name : name + " " + std::to_string(s + 1);
    xls::Sheet* sheet = book->addSheet(title.c_str());
    if (!sheet) {
      written = false;
      break;
    }
    for (int c = 0; c < columns; ++c) {
      if (cells[c]) written = written && sheet->writeStr(0, c, cells[c]);
    }
    const long long first = 1 + s * (kRowsPerSheet - 1);
    const long long end = std::min<long long>(rows, first + kRowsPerSheet - 1);
    for (long long r = first; r < end && written; ++r) {
      const char* const* row = cells + r * columns;
      for (int c = 0; c < columns; ++c) {
        if (row[c] && row[c][0] != '\0') {
          written = written && sheet->writeStr(static_cast<int>(r - first + 1), c, row[c]);
        }
      }
    }
  }
  written = written && book->save(outputPath);
  book->release();
  return written;
}
