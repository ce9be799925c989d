// The reader's fuzz body: everything a caller may do with a loaded workbook must hold for any
// input that loads.
#include "xls_input.h"

#include <cstdio>
#include <cstdlib>

#include "container.h"
#include "xls/xls.h"

namespace xls::fuzz {

namespace {

// Aborts on a false condition, so the fuzzer records the input as a crash, printing the book's
// error message beside the broken rule.
void Require(bool ok, const char* what, Book* book) {
  if (!ok) {
    std::fprintf(stderr, "broken invariant: %s (%s)\n", what, book->errorMessage());
    std::abort();
  }
}

// Reads a bounded window of cells: enough to reach every record kind, without letting a
// sparse 65536 x 256 sheet make one input take seconds.
void ReadCells(Sheet* sheet) {
  // Rows stop at 300 and columns at 40; rows start at firstRow but columns always at 0.
  int rows = sheet->lastRow() < 300 ? sheet->lastRow() : 300;
  int cols = sheet->lastCol() < 40 ? sheet->lastCol() : 40;
  for (int r = sheet->firstRow(); r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      Format* f = nullptr;
      const char* s = sheet->readStr(r, c, &f);
      // Reading the first byte makes a bad returned pointer fault here instead of going unseen.
      if (s) (void)s[0];
      if (f) (void)f->alignH();
      (void)sheet->readNum(r, c);
      (void)sheet->readBool(r, c);
      (void)sheet->isDate(r, c);
    }
  }
  (void)sheet->colWidth(0);
  (void)sheet->rowHeight(0);
  // Out-parameters for the print queries; their values are never checked.
  int a, b;
  (void)sheet->landscape();
  (void)sheet->printFit(&a, &b);
  (void)sheet->printRepeatRows(&a, &b);
  (void)sheet->marginLeft();
  (void)sheet->header();
  (void)sheet->footer();
}

}  // namespace

void ExerciseReader(const uint8_t* data, size_t size) {
  Book* book = Book::create();
  // A failed load must leave no sheets behind.
  if (!book->loadRaw(data, size)) {
    Require(book->sheetCount() == 0, "a failed load leaves an empty book", book);
    book->release();
    return;
  }
  for (int i = 0; i < book->sheetCount(); ++i) ReadCells(book->getSheet(i));
  Sheet* sheet = book->getSheet(0);
  // A read-only book must refuse saving, writing a cell and adding a format.
  if (book->readOnly()) {
    const char* out = nullptr;
    size_t outSize = 0;
    Require(!book->saveRaw(&out, &outSize), "an older workbook is not saved", book);
    // sheet is null for a book without sheets; then only the other two checks apply.
    Require(!sheet || !sheet->writeStr(0, 0, "fuzz"), "an older workbook is not written", book);
    Require(!book->addFormat(), "an older workbook gets no format", book);
    book->release();
    return;
  }
  Format* format = book->addFormat();
  if (format) {
    format->setAlignH(ALIGNH_CENTER);
    format->setBorder(BORDERSTYLE_THIN);
    format->setBorderColor(COLOR_BLACK);
  }
  // Set only when the write succeeds, so the reload checks the cell only then.
  bool wrote = false;
  if (sheet) {
    // Two rows go in at index 1 before the write, so the loaded content is shifted too.
    sheet->insertRow(1, 2);
    wrote = sheet->writeStr(1, 1, "fuzz", format);
    sheet->writeNum(2, 0, 1.5, nullptr);
    // Print settings go into the file's own page records and names, whatever they hold.
    sheet->setLandscape(true);
    sheet->setPrintFit(1, 0);
    sheet->setFooter("Page &P of &N");
    sheet->setPrintRepeatRows(0, 0);
  }
  const char* out = nullptr;
  size_t outSize = 0;
  // Every book that loads and is not read-only must save, and the saved bytes must load again into
  // a fresh book.
  Require(book->saveRaw(&out, &outSize), "a loaded workbook saves", book);
  Book* again = Book::create();
  Require(again->loadRaw(out, outSize), "a saved workbook loads", again);
  Require(again->sheetCount() == book->sheetCount(), "the sheets survive a save", again);
  // Only the first character of the written cell is compared.
  const char* text = wrote ? again->getSheet(0)->readStr(1, 1) : nullptr;
  Require(!wrote || (text && text[0] == 'f'), "a written cell survives", again);
  again->release();
  book->release();
}

void ExerciseStream(const uint8_t* data, size_t size) {
  OleEntry root;
  root.storage = true;
  // The fuzz bytes become the only stream under a storage root; if the container cannot be built,
  // the input ends unread.
  std::vector<uint8_t> stream(data, data + size);
  std::vector<uint8_t> file;
  std::string error;
  if (!WriteCompoundFile(root, stream, &file, &error)) return;
  ExerciseReader(file.data(), file.size());
}

void ExerciseLegacy(const uint8_t* data, size_t size) {
  ExerciseReader(data, size);
  ExerciseStream(data, size);
}

}  // namespace xls::fuzz
