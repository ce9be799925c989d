// make_workbook: writes an .xls workbook from a readable description (see sheetwork/data/).
//
//   make_workbook SOURCE.sheet OUTPUT.xls
//
// Exits 0 when the workbook was written; otherwise prints the offending line and exits 1.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "xls/xls.h"

namespace {

// "B12" -> row 11, column 1.
bool ParseCell(const std::string& ref, int* row, int* col) {
  // Reads the leading capital letters as a base-26 column with A as 1, then the digits as a
  // one-based row. For "B12" that gives c = 2 and r = 12, stored as row 11, column 1; "AB3" gives
  // column 27. A reference without letters, without digits, or with a row of 0 fails.
  size_t i = 0;
  int c = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') c = c * 26 + (ref[i++] - 'A' + 1);
  if (i == 0 || i == ref.size()) return false;
  int r = std::atoi(ref.c_str() + i);
  if (r <= 0) return false;
  *row = r - 1;
  *col = c - 1;
  return true;
}

// Appends a row of "1" to each column name so ParseCell can read it. "A:C" gives columns 0 to 2,
// and a lone "B" gives 1 to 1.
bool ParseColumns(const std::string& spec, int* first, int* last) {
  size_t colon = spec.find(':');
  std::string a = spec.substr(0, colon), b = colon == std::string::npos ? a : spec.substr(colon + 1);
  int row;
  return ParseCell(a + "1", &row, first) && ParseCell(b + "1", &row, last);
}

// Returns the rest of the line without its leading spaces, or an empty string when only spaces
// remain.
std::string Rest(std::istringstream& in) {
  std::string rest;
  std::getline(in, rest);
  size_t start = rest.find_first_not_of(' ');
  return start == std::string::npos ? "" : rest.substr(start);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_workbook SOURCE.sheet OUTPUT.xls\n");
    return 1;
  }
  std::setlocale(LC_ALL, "C.UTF-8");  // the sources are UTF-8
  std::ifstream src(argv[1]);
  if (!src) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  xls::Book* book = xls::Book::create();
  xls::Sheet* sheet = nullptr;
  std::map<std::string, xls::Format*> styles;
  std::string line;
  int number = 0;
  bool ok = true;
  // The loop stops at the first line that fails, so `number` and `line` still name that line in
  // the error message below.
  while (ok && std::getline(src, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    // Every later command applies to the sheet named by the most recent "sheet" line.
    if (cmd == "sheet") {
      sheet = book->addSheet(Rest(in).c_str());
      ok = sheet != nullptr;
      continue;
    }
    // Any command before the first "sheet" line fails.
    if (!sheet) {
      ok = false;
      break;
    }
    // Applies each attribute in turn. An unknown attribute, or a null format from addFormat, ends
    // the loop with f null, which fails the line.
    if (cmd == "style") {
      std::string name, attr;
      in >> name;
      xls::Format* f = book->addFormat();
      while (f && in >> attr) {
        if (attr == "bold") f->setBold(true);
        else if (attr == "left") f->setAlignH(xls::ALIGNH_LEFT);
        else if (attr == "center") f->setAlignH(xls::ALIGNH_CENTER);
        else if (attr == "right") f->setAlignH(xls::ALIGNH_RIGHT);
        else if (attr == "wrap") f->setWrap(true);
        else if (attr == "border") {
          f->setBorder(xls::BORDERSTYLE_THIN);
          f->setBorderColor(xls::COLOR_BLACK);
        } else {
          f = nullptr;
        }
      }
      ok = f != nullptr;
      // A later style of the same name replaces the earlier one for the cells written after it.
      styles[name] = f;
    } else if (cmd == "width") {
      std::string cols;
      double width = 0;
      int first, last;
      // Expects a column span and a width in characters, as in "width A:C 12.5".
      ok = (in >> cols >> width) && ParseColumns(cols, &first, &last) &&
           sheet->setCol(first, last, width);
    } else if (cmd == "merge") {
      std::string range;
      in >> range;
      size_t colon = range.find(':');
      int r0, c0, r1, c1;
      // Expects "A1:C2"; setMerge takes both rows first, then both columns.
      ok = colon != std::string::npos && ParseCell(range.substr(0, colon), &r0, &c0) &&
           ParseCell(range.substr(colon + 1), &r1, &c1) && sheet->setMerge(r0, r1, c0, c1);
    } else if (cmd == "landscape") {
      ok = sheet->setLandscape(true);
    } else if (cmd == "fit") {
      int wide, tall;
      // Expects the number of pages wide and tall.
      ok = (in >> wide >> tall) && sheet->setPrintFit(wide, tall);
    } else if (cmd == "margins") {
      double left, right, top, bottom;
      ok = (in >> left >> right >> top >> bottom) && sheet->setMarginLeft(left) &&
           sheet->setMarginRight(right) && sheet->setMarginTop(top) && sheet->setMarginBottom(bottom);
    } else if (cmd == "header" || cmd == "footer") {
      double margin;
      // The margin comes first; the text after it may be empty.
      ok = bool(in >> margin);
      std::string text = Rest(in);
      if (ok) ok = cmd == "header" ? sheet->setHeader(text.c_str(), margin) : sheet->setFooter(text.c_str(), margin);
    } else if (cmd == "repeat-rows") {
      std::string rows;
      int first = 0, last = 0;
      in >> rows;
      size_t colon = rows.find(':');
      // Rows are one-based in the source and converted to zero-based. "3" repeats row 2 only,
      // "1:2" repeats rows 0 to 1, and a first row of 0 or a non-number fails.
      first = std::atoi(rows.c_str());
      last = colon == std::string::npos ? first : std::atoi(rows.c_str() + colon + 1);
      ok = first > 0 && sheet->setPrintRepeatRows(first - 1, last - 1);
    } else if (cmd == "text" || cmd == "number" || cmd == "blank") {
      std::string ref, style;
      int row, col;
      // The style "-" means no format, so the cell keeps the format writeStr or writeNum would
      // give it. Any other style must be defined by an earlier "style" line.
      ok = (in >> ref >> style) && ParseCell(ref, &row, &col) && (style == "-" || styles.count(style));
      if (!ok) break;
      xls::Format* f = style == "-" ? nullptr : styles[style];
      std::string value = Rest(in);
      if (cmd == "text") ok = sheet->writeStr(row, col, value.c_str(), f);
      else if (cmd == "number") ok = sheet->writeNum(row, col, std::atof(value.c_str()), f);
      else ok = f && sheet->writeBlank(row, col, f);
    } else {
      // Unknown commands fail.
      ok = false;
    }
  }
  if (!ok) {
    std::fprintf(stderr, "%s:%d: cannot use: %s\n", argv[1], number, line.c_str());
    book->release();
    return 1;
  }
  // The book is saved only when every line was used, and it is released on every path.
  if (!book->save(argv[2])) {
    std::fprintf(stderr, "cannot write %s: %s\n", argv[2], book->errorMessage());
    book->release();
    return 1;
  }
  book->release();
  return 0;
}
