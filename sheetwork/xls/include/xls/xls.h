// The xls engine: reads and writes Excel 97-2003 workbooks (BIFF8 records in an OLE2 compound
// file), and reads those of Excel 2.x to 95 (BIFF2 to BIFF4 files, BIFF5/BIFF7 "Book" streams).
//
// Model. A Book holds the workbook; its sheets and formats belong to it and stay valid until the
// book is released or loads another file. Rows and columns are zero-based: row 0, column 0 is A1.
// A worksheet has at most 65,536 rows (0..65535) and 256 columns (0..255); operations that would
// go beyond fail and change nothing.
//
// Preservation. Loading a workbook and saving it again keeps everything the engine was not asked
// to change: other cells and sheets, fonts, number formats, styles, column widths, row heights,
// merged cells, drawings and the container's other streams. Records that hold stream offsets or
// counts (sheet positions, DIMENSIONS, the shared string table and its index, INDEX/DBCELL, the
// XF checksum) are recomputed on save.
//
// Texts. Every text crossing this interface is a narrow, NUL-terminated string in the code page
// of the process locale (nl_langinfo(CODESET), normally UTF-8; the plain "C" locale is read as
// UTF-8). The engine converts to and from the file's UTF-16 and Latin-1 strings. Characters the
// narrow code page cannot hold read as '?'; byte sequences that are not valid in it are written
// as U+FFFD.
//
// Older workbooks. A workbook of Excel 95 or older reads like any other (its byte strings
// decoded from the code page its CODEPAGE record names, Windows-1252 without one), but is read
// only: it cannot be saved, and writes, new sheets and new formats fail.
//
// Failures. Nothing throws. A damaged, truncated or encrypted file makes load() return false with
// errorMessage() saying why; the book is then empty. Memory use is bounded by a small multiple of
// the file size.
//
// Threads. A book and everything it owns is used by one thread at a time; separate books are
// independent.
#pragma once

#include <cstddef>
#include <cstdint>

namespace xls {

// Horizontal alignment of a format (the values of the file format).
enum AlignH : int {
  ALIGNH_GENERAL = 0,
  ALIGNH_LEFT = 1,
  ALIGNH_CENTER = 2,
  ALIGNH_RIGHT = 3,
  ALIGNH_FILL = 4,
  ALIGNH_JUSTIFY = 5,
  ALIGNH_MERGE = 6,
  ALIGNH_DISTRIBUTED = 7,
};

// Border line styles (the values of the file format).
enum BorderStyle : int {
  BORDERSTYLE_NONE = 0,
  BORDERSTYLE_THIN = 1,
  BORDERSTYLE_MEDIUM = 2,
  BORDERSTYLE_DASHED = 3,
  BORDERSTYLE_DOTTED = 4,
  BORDERSTYLE_THICK = 5,
  BORDERSTYLE_DOUBLE = 6,
  BORDERSTYLE_HAIR = 7,
};

// Palette colour indexes of the default palette.
enum Color : int {
  COLOR_BLACK = 8,
  COLOR_WHITE = 9,
  COLOR_RED = 10,
  COLOR_GREEN = 11,
  COLOR_BLUE = 12,
  COLOR_YELLOW = 13,
  COLOR_GRAY25 = 22,
  COLOR_GRAY50 = 23,
  COLOR_DEFAULT_FOREGROUND = 64,
  COLOR_DEFAULT_BACKGROUND = 65,
};

enum CellType : int {
  CELLTYPE_EMPTY = 0,    // no cell record
  CELLTYPE_NUMBER = 1,   // number, or a formula with a cached number
  CELLTYPE_STRING = 2,   // text, or a formula with a cached text
  CELLTYPE_BOOLEAN = 3,  // boolean, or a formula with a cached boolean
  CELLTYPE_BLANK = 4,    // a cell with a format but no value
  CELLTYPE_ERROR = 5,    // error value, or a formula with a cached error
};

class Book;

// True when a number format shows a date or time: a built-in format id (14-22, 45-47), or a
// custom format code (UTF-8) with date or time codes outside quotes, brackets and escapes in
// its first section.
bool IsDateFormat(int id, const char* code);

// A cell format (an XF record of the book). Owned by its book. Setters change the XF itself, so
// every cell using the format follows.
class Format {
 public:
  AlignH alignH() const;
  void setAlignH(AlignH align);

  BorderStyle borderLeft() const;
  BorderStyle borderRight() const;
  BorderStyle borderTop() const;
  BorderStyle borderBottom() const;
  Color borderLeftColor() const;
  Color borderRightColor() const;
  Color borderTopColor() const;
  Color borderBottomColor() const;
  void setBorderLeft(BorderStyle style);
  void setBorderRight(BorderStyle style);
  void setBorderTop(BorderStyle style);
  void setBorderBottom(BorderStyle style);
  void setBorderLeftColor(Color color);
  void setBorderRightColor(Color color);
  void setBorderTopColor(Color color);
  void setBorderBottomColor(Color color);
  void setBorder(BorderStyle style);  // all four sides
  void setBorderColor(Color color);   // all four sides

  // Bold or regular weight: switches the format to a copy of its font with that weight.
  bool bold() const;
  void setBold(bool bold);
  // Text wrapping inside the cell.
  void setWrap(bool wrap);

  // Index of the XF record in the book.
  int index() const { return xf_; }

 private:
  friend class Book;
  friend class Sheet;
  Format(Book* book, int xf) : book_(book), xf_(xf) {}
  uint8_t* xf() const;
  void setBorderSide(int side, BorderStyle style);
  void setBorderSideColor(int side, Color color);
  BorderStyle borderSide(int side) const;
  Color borderSideColor(int side) const;

  Book* book_;
  int xf_;
};

class SheetData;

// One sheet of a book. Owned by its book.
class Sheet {
 public:
  // The sheet's name.
  const char* name() const;

  // Text of a text cell (or of a formula's cached text). Null for any other cell or no cell. The
  // pointer stays valid until the next call that returns a text on this book. When format is not
  // null it receives the cell's format (null when there is no cell).
  const char* readStr(int row, int col, Format** format = nullptr);

  // Value of a number cell (or a formula's cached number); 0 for anything else.
  double readNum(int row, int col, Format** format = nullptr) const;

  // Value of a boolean cell (or a formula's cached boolean); false for anything else.
  bool readBool(int row, int col) const;

  CellType cellType(int row, int col) const;

  // True when the cell is a formula (its cached value is what the read functions give).
  bool isFormula(int row, int col) const;

  // True when the number cell's format shows a date or time.
  bool isDate(int row, int col) const;

  // The format of a cell, null when the cell does not exist.
  Format* cellFormat(int row, int col) const;

  // Writes a text cell, replacing whatever the cell held. Without a format the cell keeps the
  // format of the cell it replaces, else takes its column's default format, else the book's
  // default cell format. False (nothing changed) outside the sheet's bounds, for a null text, or
  // on a sheet that is not a worksheet.
  bool writeStr(int row, int col, const char* text, Format* format = nullptr);

  // Writes a number cell; as writeStr.
  bool writeNum(int row, int col, double value, Format* format = nullptr);

  // Writes an empty cell that only carries a format.
  bool writeBlank(int row, int col, Format* format);

  // Removes a cell. False outside the bounds.
  bool clearCell(int row, int col);

  // Zero-based index of the first row with a cell; 0 for an empty sheet.
  int firstRow() const;
  // Index of the row after the last row with a cell (blank formatted cells count); 0 for an
  // empty sheet.
  int lastRow() const;
  // Index of the column after the last column with a cell; 0 for an empty sheet.
  int lastCol() const;

  // Inserts rows rowFirst..rowLast (inclusive) so that rowFirst and everything below it moves
  // down by rowLast - rowFirst + 1: cells, row heights, merged ranges, hyperlinks, conditional
  // formats, validations, notes, page breaks, drawing anchors and references in formulas. False,
  // changing nothing, when the range is invalid or a used row would move past row 65535.
  bool insertRow(int rowFirst, int rowLast);

  // Column width in characters of the default font (as shown by Excel), or -1 when the column
  // has no width of its own.
  double colWidth(int col) const;
  // Sets the width (in characters) and optionally the default format of columns
  // colFirst..colLast. False outside the bounds.
  bool setCol(int colFirst, int colLast, double width, Format* format = nullptr);

  // Row height in points, or -1 when the row has no height of its own.
  double rowHeight(int row) const;

  // Merged ranges.
  int mergeCount() const;
  bool merge(int index, int* rowFirst, int* rowLast, int* colFirst, int* colLast) const;
  bool setMerge(int rowFirst, int rowLast, int colFirst, int colLast);

  // Printing. A setting the sheet has no record of reads as Excel's default: portrait, printed
  // at its scale, margins of 0.75 inch at the sides and 1 inch above and below, header and
  // footer 0.5 inch from the edge and empty, no repeated rows. Setters return false, changing
  // nothing, on a sheet that cannot be written or for a value out of range.
  bool landscape() const;
  bool setLandscape(bool landscape);
  // The pages wide and tall the printout is scaled to fit (0: as many as it takes); false when
  // the sheet prints at its scale instead.
  bool printFit(int* wide, int* tall) const;
  bool setPrintFit(int wide, int tall);
  // Page margins in inches (0 to 49).
  double marginLeft() const;
  double marginRight() const;
  double marginTop() const;
  double marginBottom() const;
  bool setMarginLeft(double inches);
  bool setMarginRight(double inches);
  bool setMarginTop(double inches);
  bool setMarginBottom(double inches);
  // Header and footer texts in Excel's code syntax ("Page &P of &N"), at most 255 characters,
  // and their distance from the page edge in inches. A text returned stays valid as readStr's.
  const char* header();
  const char* footer();
  bool setHeader(const char* text, double margin = 0.5);
  bool setFooter(const char* text, double margin = 0.5);
  double headerMargin() const;
  double footerMargin() const;
  // Rows repeated at the top of every printed page (the sheet's Print_Titles name).
  bool printRepeatRows(int* rowFirst, int* rowLast) const;
  bool setPrintRepeatRows(int rowFirst, int rowLast);

 private:
  friend class Book;
  Sheet(Book* book, SheetData* data) : book_(book), data_(data) {}
  bool writable() const;
  int index() const;
  double margin(uint16_t type, double fallback) const;
  bool setMargin(uint16_t type, double inches);
  const char* headerFooter(uint16_t type);
  bool setHeaderFooter(uint16_t type, const char* text, double margin);
  Book* book_;
  SheetData* data_;
};

class BookData;

class Book {
 public:
  // A new, empty book (no sheets). Release it with release().
  static Book* create();

  // Replaces the book's content with the workbook in the file. False (book empty, errorMessage
  // set) when the file is missing, unreadable, larger than 256 MB, neither an OLE2 compound file
  // with a workbook stream nor a BIFF2-BIFF4 file, is encrypted, or is damaged.
  bool load(const char* path);
  // As load(), from memory. The bytes are copied.
  bool loadRaw(const void* data, size_t size);

  // Writes the book to the file (through a temporary file that replaces the target only on
  // success). False when a new book has no sheet yet, the book is read only, or the file cannot
  // be written. (A loaded workbook without sheets, which Excel never writes, is saved as it is.)
  bool save(const char* path);
  // Writes the book into a buffer owned by the book, valid until the next call on the book.
  bool saveRaw(const char** data, size_t* size);

  // True for a workbook loaded from an Excel 95 or older file (see "Older workbooks").
  bool readOnly() const;

  // True when dates count days from 1904-01-01 instead of 1899-12-30 (the DATE1904 setting).
  bool date1904() const;

  int sheetCount() const;
  // Sheet `index` in the workbook's order, null when there is none.
  Sheet* getSheet(int index);
  // Appends a worksheet. Null when the name is empty, longer than 31 characters or taken.
  Sheet* addSheet(const char* name);

  // A new cell format. Without a parent it has the default font, the General number format, no
  // borders and general alignment; with one it starts as a copy of it. Null when the book has no
  // sheet yet or the file format's limit of 4050 formats is reached.
  Format* addFormat(Format* parent = nullptr);
  int formatCount() const;
  Format* format(int index);

  // Why the last load or save failed.
  const char* errorMessage() const;

  // Frees the book with its sheets and formats.
  void release();

 private:
  friend class Format;
  friend class Sheet;
  Book();
  ~Book();
  Book(const Book&) = delete;
  Book& operator=(const Book&) = delete;
  Format* formatObject(int xf);
  bool loadContainer(const void* data, size_t size);
  bool loadLegacy(const uint8_t* stream, size_t size);
  bool parseLoaded();
  bool parseStream(const uint8_t* stream, size_t size, bool legacy);
  // Sets the error and returns true for a read-only book.
  bool refuseReadOnly();

  BookData* data_;
};

}  // namespace xls
