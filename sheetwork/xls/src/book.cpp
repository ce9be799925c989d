// The public book, sheet and format operations.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "book_data.h"
#include "legacy_reader.h"

namespace xls {

using namespace biff;

namespace {

// Files larger than this are refused before they are read: a full sheet of short texts stays
// far below it.
constexpr size_t kMaxFileSize = size_t(256) << 20;

// Reads a regular file of at most kMaxFileSize bytes into out. On refusal it closes the
// descriptor, puts a message naming the path into error and returns false. A read that returns
// fewer bytes than asked for is continued from where it stopped.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* out, std::string* error) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = std::string("cannot open ") + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  // Directories, pipes and devices are refused here, so st_size below is a real file length that
  // can size the buffer.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *error = std::string(path) + " is not a regular file";
    return false;
  }
  if (size_t(st.st_size) > kMaxFileSize) {
    close(fd);
    *error = std::string(path) + " is too large";
    return false;
  }
  out->resize(size_t(st.st_size));
  size_t done = 0;
  while (done < out->size()) {
    ssize_t n = read(fd, out->data() + done, out->size() - done);
    // A read interrupted by a signal is retried. Zero (end of file) or any other error ends the
    // loop with what was read so far.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fd);
  out->resize(done);  // a file that shrank while being read is read as it was found
  return true;
}

// Null for negative coordinates, a row that has no entry, or a column with no cell. The binary
// search relies on each row keeping its cells sorted by column. FindRow also moves the row cursor,
// so reading along rows stays cheap.
Cell* FindCell(SheetData* s, int row, int col) {
  if (row < 0 || col < 0) return nullptr;
  Row* r = s->FindRow(uint32_t(row));
  if (!r) return nullptr;
  auto& cells = r->cells;
  auto it = std::lower_bound(cells.begin(), cells.end(), col,
                             [](const Cell& a, int c) { return a.col < c; });
  return it != cells.end() && it->col == col ? &*it : nullptr;
}

// The cached result of a formula: 0 number, 1 text, 2 boolean, 3 error, 4 empty text.
int FormulaResult(const Formula& f) {
  // The cached result is the 8 bytes at body offset 6. When its last two bytes are 0xFFFF it is
  // not a number and its first byte gives the kind. Otherwise all 8 bytes are the double that
  // readNum reads.
  const uint8_t* v = f.body.data() + 6;
  if (Get16(v + 6) != 0xFFFF) return 0;
  switch (v[0]) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    default: return 4;
  }
}

bool FormulaText(const Formula& f, std::u16string* out) {
  // The STRING payload starts with a 16-bit character count and a flag byte, so fewer than 3 bytes
  // cannot hold a text. Every record is fed in as a further segment, so a text split across
  // CONTINUE records reads as one.
  if (f.stringRecs.empty() || f.stringRecs[0].data.size() < 3) return false;
  ContinuedReader in;
  for (const auto& r : f.stringRecs) in.AddSegment(r.data.data(), r.data.size());
  uint16_t cch;
  uint8_t flags;
  // Bit 0 of the flags selects 16-bit characters; otherwise each character is one byte.
  return in.U16(&cch) && in.U8(&flags) && in.Chars(cch, flags & 1, out);
}

}  // namespace

// Built-in numbers 14-22 and 45-47 are dates or times, and other numbers below 164 never are. A
// custom code counts as a date when an unquoted d, m, y, h or s appears outside square brackets
// before the first semicolon. For example, "[Red]0.00" is not a date because the d of Red is
// inside brackets, while "dd/mm/yyyy" is one at its first character.
bool IsDateFormat(int id, const char* code) {
  if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)) return true;
  if (id < 164 || !code) return false;
  bool quoted = false;
  int bracket = 0;
  for (const char* p = code; *p; ++p) {
    char ch = *p;
    if (ch == '"') {
      quoted = !quoted;
    } else if (quoted) {
      continue;
    } else if (ch == '\\' || ch == '_' || ch == '*') {
      if (!*++p) break;
    } else if (ch == '[') {
      ++bracket;
    } else if (ch == ']') {
      // A stray closing bracket never drives the depth below zero, where it would hide every later
      // letter.
      bracket = std::max(0, bracket - 1);
    } else if (ch == ';') {
      break;  // the positive section decides
    } else if (bracket == 0 && std::strchr("dmyhsDMYHS", ch)) {
      return true;
    }
  }
  return false;
}

// Gives the format for cells that get none from their column. It falls back to the first cell XF
// when index 15 is missing or is a style, and to 0 when every XF is a style.
uint16_t DefaultCellXf(const BookData& book) {
  // Cell XFs have fStyle (bit 2 of the third word) clear. Excel's default cell format is 15.
  auto isCell = [&](size_t i) { return (Get16(book.xfs[i].data() + 4) & 0x0004) == 0; };
  if (book.xfs.size() > 15 && isCell(15)) return 15;
  for (size_t i = 0; i < book.xfs.size(); ++i) {
    if (isCell(i)) return uint16_t(i);
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Book

Book::Book() : data_(new BookData) {}
Book::~Book() { delete data_; }

// Books are made and destroyed through create and release, so both the allocation and the delete
// happen on this side.
Book* Book::create() { return new Book; }

void Book::release() { delete this; }

const char* Book::errorMessage() const { return data_->error.c_str(); }

int Book::sheetCount() const { return int(data_->sheets.size()); }

// True when a raw globals record of type 0x0022 with at least two bytes has a non-zero first word.
// Only the first such record is looked at. A book without one gives false.
bool Book::date1904() const {
  for (const Item& it : data_->globals) {
    if (it.slot == Slot::kRaw && it.rec.type == 0x0022 && it.rec.data.size() >= 2) {
      return Get16(it.rec.data.data()) != 0;
    }
  }
  return false;
}

// sheets and sheetObjects are filled together, in parseStream and in addSheet, so a valid index
// into one is valid in the other.
Sheet* Book::getSheet(int index) {
  if (index < 0 || size_t(index) >= data_->sheets.size()) return nullptr;
  return data_->sheetObjects[size_t(index)].get();
}

// Every failure leaves a fresh, empty BookData that holds only the error text. BIFF2-BIFF4 files
// are recognised before any compound file parsing, because they have no container.
bool Book::load(const char* path) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!path || !ReadWholeFile(path, &bytes, &error)) {
    delete data_;
    data_ = new BookData;
    data_->error = path ? error : "no path";
    return false;
  }
  if (LegacyBiffVersion(bytes.data(), bytes.size())) return loadLegacy(bytes.data(), bytes.size());
  if (!loadContainer(bytes.data(), bytes.size())) return false;
  // The container holds its own copy of every stream: the file's bytes can go before the
  // records are parsed.
  std::vector<uint8_t>().swap(bytes);
  return parseLoaded();
}

// Runs the same steps as load on a buffer owned by the caller. A null pointer reaches
// loadContainer, which reports "no data".
bool Book::loadRaw(const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (bytes && LegacyBiffVersion(bytes, size)) return loadLegacy(bytes, size);
  return loadContainer(data, size) && parseLoaded();
}

// Any earlier book is discarded first, so sheets of the old book never mix with the new one.
bool Book::loadLegacy(const uint8_t* stream, size_t size) {
  // A BIFF2-BIFF4 file is the bare record stream, without a compound file around it.
  delete data_;
  data_ = new BookData;
  return parseStream(stream, size, true);
}

bool Book::parseStream(const uint8_t* stream, size_t size, bool legacy) {
  BookData* b = data_;
  // The error is copied before the partly filled BookData is deleted, so the caller still sees why
  // parsing stopped while nothing half-read survives.
  if (!(legacy ? ParseLegacyWorkbook(b, stream, size) : ParseWorkbook(b, stream, size))) {
    std::string why = b->error;
    delete data_;
    data_ = new BookData;
    data_->error = why;
    return false;
  }
  // One Sheet wrapper is made per parsed sheet, in the same order, so getSheet can index either
  // vector.
  for (auto& s : b->sheets) b->sheetObjects.push_back(std::unique_ptr<Sheet>(new Sheet(this, s.get())));
  b->loaded = true;
  return true;
}

// Replaces the current book, then reads the compound file into container; parseLoaded parses the
// workbook stream afterwards. On failure data_ is the fresh BookData, holding the reader's error
// or "no data".
bool Book::loadContainer(const void* data, size_t size) {
  delete data_;
  data_ = new BookData;
  BookData* b = data_;
  if (!data || !ReadCompoundFile(static_cast<const uint8_t*>(data), size, &b->container, &b->error)) {
    if (!data) b->error = "no data";
    return false;
  }
  return true;
}

bool Book::parseLoaded() {
  BookData* b = data_;
  // Excel 97 and later write "Workbook" (BIFF8); Excel 5 and 95 "Book". A file with both, as
  // Excel 97 can write, is read from its BIFF8 stream.
  OleEntry* stream = nullptr;
  // The loop does not stop at a match, so among several streams with the name the last one is
  // used. Storages are skipped, and the name match ignores ASCII case.
  for (auto& c : b->container.children) {
    if (!c->storage && !strcasecmp(c->name.c_str(), "Workbook")) stream = c.get();
  }
  if (!stream) {
    for (auto& c : b->container.children) {
      if (!c->storage && !strcasecmp(c->name.c_str(), "Book")) stream = c.get();
    }
  }
  if (!stream) {
    std::string why = "no workbook stream";
    delete data_;
    data_ = new BookData;
    data_->error = why;
    return false;
  }
  // The stream is rebuilt on save (and an older one is never saved): the copy would only cost
  // memory once parsed.
  std::vector<uint8_t> bytes;
  // Taking the bytes out leaves the entry empty. save and saveRaw pass the rebuilt stream to the
  // compound writer separately from the container.
  bytes.swap(stream->data);
  if (LegacyBiffVersion(bytes.data(), bytes.size())) {
    // A legacy stream inside a container drops every child of the container: they are swapped into
    // a temporary that is destroyed at once.
    OleEntry().children.swap(b->container.children);
    return parseStream(bytes.data(), bytes.size(), true);
  }
  return parseStream(bytes.data(), bytes.size(), false);
}

bool Book::saveRaw(const char** data, size_t* size) {
  // A read-only workbook fails here, with its error message already set.
  if (refuseReadOnly()) return false;
  std::vector<uint8_t> stream;
  // The pointer handed back refers to saved. The next saveRaw clears and refills it, and a new
  // load discards it together with the BookData.
  data_->saved.clear();
  if (!BuildWorkbook(*data_, &stream, &data_->error) ||
      !WriteCompoundFile(data_->container, stream, &data_->saved, &data_->error)) {
    return false;
  }
  *data = reinterpret_cast<const char*>(data_->saved.data());
  *size = data_->saved.size();
  return true;
}

bool Book::save(const char* path) {
  if (!path) {
    data_->error = "no path";
    return false;
  }
  if (refuseReadOnly()) return false;
  std::vector<uint8_t> stream;
  // Unlike saveRaw, the compound file goes straight to path and no copy is kept in memory.
  return BuildWorkbook(*data_, &stream, &data_->error) &&
         WriteCompoundFileAtomically(path, data_->container, stream, &data_->error);
}

bool Book::readOnly() const { return data_->readOnly; }

// Returns true, with the error set, when the book may not be changed; callers stop at that.
bool Book::refuseReadOnly() {
  if (!data_->readOnly) return false;
  data_->error = "workbooks of Excel 95 and older are read only";
  return true;
}

Sheet* Book::addSheet(const char* name) {
  BookData* b = data_;
  if (!name || b->readOnly) return nullptr;
  std::u16string wide;
  b->codec.ToUtf16(name, &wide);
  if (wide.empty() || wide.size() > 31) return nullptr;
  for (const auto& s : b->sheets) {
    if (!strcasecmp(s->name.c_str(), name)) return nullptr;
  }
  for (char16_t c : wide) {
    if (c == u':' || c == u'\\' || c == u'/' || c == u'?' || c == u'*' || c == u'[' || c == u']') {
      return nullptr;
    }
  }
  if (!b->loaded) {
    CreateDefaultGlobals(b);
    b->loaded = true;
  }
  auto sheet = CreateDefaultSheet(*b);
  // A name with any character above 0xFF is stored as 16-bit units, otherwise as one byte per
  // character. "Data" gives the tail 0 0 4 0 followed by the four letters. A name with a Greek
  // letter gets flag 1 and two bytes per character, low byte first.
  bool wideName = std::any_of(wide.begin(), wide.end(), [](char16_t c) { return c > 0xFF; });
  sheet->boundTail = {0, 0, uint8_t(wide.size()), uint8_t(wideName ? 1 : 0)};
  for (char16_t c : wide) {
    sheet->boundTail.push_back(uint8_t(c));
    if (wideName) sheet->boundTail.push_back(uint8_t(c >> 8));
  }
  b->codec.FromUtf16(wide.data(), wide.size(), &sheet->name);
  if (!b->sheets.empty()) {
    // Only the first sheet is selected: clear fSelTab and fPaged of the new sheet's WINDOW2.
    for (Item& it : sheet->items) {
      if (it.rec.type == kWindow2 && it.rec.data.size() >= 2) {
        Put16(it.rec.data.data(), Get16(it.rec.data.data()) & ~0x0600u);
      }
    }
  }
  // The BOUNDSHEET goes after the last one, or where a new book keeps them.
  auto& g = b->globals;
  // at ends up just after the last BOUNDSHEET placeholder. When there is none it falls to the SST
  // placeholder, or to the end when that is missing as well.
  auto at = g.end();
  for (auto it = g.begin(); it != g.end(); ++it) {
    if (it->slot == Slot::kBoundSheet) at = it + 1;
  }
  if (at == g.end()) {
    at = std::find_if(g.begin(), g.end(), [](const Item& it) { return it.slot == Slot::kSst; });
  }
  // arg is the new sheet's index, the position it takes in sheets on the next line.
  g.insert(at, {Slot::kBoundSheet, uint32_t(b->sheets.size()), {}});
  b->sheets.push_back(std::move(sheet));
  b->sheetObjects.push_back(std::unique_ptr<Sheet>(new Sheet(this, b->sheets.back().get())));
  return b->sheetObjects.back().get();
}

int Book::formatCount() const { return int(data_->xfs.size()); }

// Format objects are made on first use and kept, so the same index always yields the same pointer.
// Out-of-range indexes give null.
Format* Book::formatObject(int xf) {
  if (xf < 0 || size_t(xf) >= data_->xfs.size()) return nullptr;
  auto& slot = data_->formats[xf];
  if (!slot) slot.reset(new Format(this, xf));
  return slot.get();
}

Format* Book::format(int index) { return formatObject(index); }

// Returns null before the book has globals, on a read-only book, or once kMaxXfs XFs exist. A
// parent from another book is ignored, and the defaults below are used instead.
Format* Book::addFormat(Format* parent) {
  BookData* b = data_;
  if (!b->loaded || b->readOnly || b->xfs.size() >= size_t(kMaxXfs)) return nullptr;
  std::array<uint8_t, 20> xf{};
  if (parent && parent->book_ == this) {
    // When a style XF is copied, its third word becomes 0x0001 plus the parent's index shifted
    // left by 4. Parent 3, for example, gives 0x0031.
    xf = b->xfs[size_t(parent->xf_)];
    // A copy of a style format becomes a cell format of that style.
    if (Get16(xf.data() + 4) & 0x0004) Put16(xf.data() + 4, 0x0001 | (uint32_t(parent->xf_) << 4));
  } else {
    Put16(xf.data() + 0, 0);       // font 0
    Put16(xf.data() + 2, 0);       // General
    Put16(xf.data() + 4, 0x0001);  // locked cell format, parent style 0 (Normal)
    xf[6] = 0x20;                  // general alignment, bottom
    Put16(xf.data() + 18, 0x20C0); // automatic pattern colours
  }
  // Bit 1 of byte 17 is cleared both for a copied XF and for a built one.
  xf[17] &= ~0x02;  // no XFEXT describes this format
  b->xfs.push_back(xf);
  return formatObject(int(b->xfs.size() - 1));
}

// ---------------------------------------------------------------------------------------------
// Format

uint8_t* Format::xf() const { return book_->data_->xfs[size_t(xf_)].data(); }

// The horizontal alignment is the low three bits of byte 6.
AlignH Format::alignH() const { return AlignH(xf()[6] & 0x07); }

// Each setter here also sets a bit in byte 9 marking its attribute group as given by this format.
void Format::setAlignH(AlignH align) {
  uint8_t* p = xf();
  p[6] = uint8_t((p[6] & ~0x07) | (int(align) & 0x07));
  p[9] |= 0x10;  // fAtrAlc: the cell's own alignment
}

void Format::setWrap(bool wrap) {
  uint8_t* p = xf();
  // Bit 3 of byte 6 holds text wrapping.
  p[6] = uint8_t(wrap ? (p[6] | 0x08) : (p[6] & ~0x08));
  p[9] |= 0x10;
}

// Border fields: styles are 4-bit fields of the word at 10 (left 0, right 4, top 8, bottom 12);
// colours are 7-bit fields: left at bit 16 and right at bit 23 of the dword at 10, top at bit 0
// and bottom at bit 7 of the dword at 14.
BorderStyle Format::borderSide(int side) const {
  return BorderStyle((Get16(xf() + 10) >> (4 * side)) & 0x0F);
}

// Sides are 0 left, 1 right, 2 top and 3 bottom. For example, side 2 clears mask 0x0F00 and puts
// the style there.
void Format::setBorderSide(int side, BorderStyle style) {
  uint8_t* p = xf();
  uint16_t v = Get16(p + 10);
  v = uint16_t((v & ~(0x0F << (4 * side))) | ((int(style) & 0x0F) << (4 * side)));
  Put16(p + 10, v);
  p[9] |= 0x20;  // fAtrBdr
}

// Any side other than 0-2 reads the bottom colour. A dword of 0x00400000 at offset 10 gives left
// colour 64 and right colour 0.
Color Format::borderSideColor(int side) const {
  const uint8_t* p = xf();
  switch (side) {
    case 0: return Color((Get32(p + 10) >> 16) & 0x7F);
    case 1: return Color((Get32(p + 10) >> 23) & 0x7F);
    case 2: return Color(Get32(p + 14) & 0x7F);
    default: return Color((Get32(p + 14) >> 7) & 0x7F);
  }
}

// Only the 7 bits of the chosen side change, and a colour above 127 loses its higher bits.
void Format::setBorderSideColor(int side, Color color) {
  uint8_t* p = xf();
  uint32_t c = uint32_t(color) & 0x7F;
  auto set = [&](int at, int shift) {
    uint32_t v = Get32(p + at);
    v = (v & ~(0x7Fu << shift)) | (c << shift);
    Put32(p + at, v);
  };
  switch (side) {
    case 0: set(10, 16); break;
    case 1: set(10, 23); break;
    case 2: set(14, 0); break;
    default: set(14, 7); break;
  }
  p[9] |= 0x20;
}

BorderStyle Format::borderLeft() const { return borderSide(0); }
BorderStyle Format::borderRight() const { return borderSide(1); }
BorderStyle Format::borderTop() const { return borderSide(2); }
BorderStyle Format::borderBottom() const { return borderSide(3); }
Color Format::borderLeftColor() const { return borderSideColor(0); }
Color Format::borderRightColor() const { return borderSideColor(1); }
Color Format::borderTopColor() const { return borderSideColor(2); }
Color Format::borderBottomColor() const { return borderSideColor(3); }
void Format::setBorderLeft(BorderStyle s) { setBorderSide(0, s); }
void Format::setBorderRight(BorderStyle s) { setBorderSide(1, s); }
void Format::setBorderTop(BorderStyle s) { setBorderSide(2, s); }
void Format::setBorderBottom(BorderStyle s) { setBorderSide(3, s); }
void Format::setBorderLeftColor(Color c) { setBorderSideColor(0, c); }
void Format::setBorderRightColor(Color c) { setBorderSideColor(1, c); }
void Format::setBorderTopColor(Color c) { setBorderSideColor(2, c); }
void Format::setBorderBottomColor(Color c) { setBorderSideColor(3, c); }

// These are four separate writes, each of which also sets the border group bit.
void Format::setBorder(BorderStyle style) {
  for (int side = 0; side < 4; ++side) setBorderSide(side, style);
}

void Format::setBorderColor(Color color) {
  for (int side = 0; side < 4; ++side) setBorderSideColor(side, color);
}

namespace {
// FONT records: font index 4 does not exist, so index i >= 4 is record i - 1.
const RawRecord* FontRecord(const BookData& b, int index) {
  // Font 5, for example, reads record 4. Font 4 and indexes past the list give null.
  int rec = index < 4 ? index : index - 1;
  if (index == 4 || rec < 0 || size_t(rec) >= b.fonts.size()) return nullptr;
  return &b.fonts[size_t(rec)];
}
}  // namespace

// True when the weight word at offset 6 is at least 700; false for a missing or too short FONT
// record.
bool Format::bold() const {
  const RawRecord* f = FontRecord(*book_->data_, Get16(xf()));
  return f && f->data.size() >= 8 && Get16(f->data.data() + 6) >= 700;
}

// Copies the current font, or font 0 when the XF names none that exists, with weight 700 or 400.
// An identical FONT record is reused; otherwise one is appended, unless 510 records already exist,
// in which case nothing changes. A record position maps back to a font index by skipping 4, so the
// fifth record becomes font 5.
void Format::setBold(bool bold) {
  BookData* b = book_->data_;
  uint8_t* p = xf();
  const RawRecord* current = FontRecord(*b, Get16(p));
  if (!current) current = FontRecord(*b, 0);
  if (!current || current->data.size() < 8) return;
  std::vector<uint8_t> want = current->data;
  Put16(want.data() + 6, bold ? 700 : 400);
  // Reuse an equal font, else add one.
  int found = -1;
  for (size_t i = 0; i < b->fonts.size(); ++i) {
    if (b->fonts[i].data == want) {
      found = int(i < 4 ? i : i + 1);
      break;
    }
  }
  if (found < 0) {
    if (b->fonts.size() >= 510) return;
    b->fonts.push_back({kFont, want});
    size_t i = b->fonts.size() - 1;
    found = int(i < 4 ? i : i + 1);
  }
  p = xf();
  Put16(p, uint32_t(found));
  p[9] |= 0x08;  // fAtrFnt
}

// ---------------------------------------------------------------------------------------------
// Sheet

const char* Sheet::name() const { return data_->name.c_str(); }

// False for charts and other kept substreams, and for every sheet of a read-only book.
bool Sheet::writable() const { return data_->worksheet && !book_->data_->readOnly; }

Format* Sheet::cellFormat(int row, int col) const {
  Cell* c = FindCell(data_, row, col);
  return c ? book_->formatObject(c->xf) : nullptr;
}

// A missing cell is EMPTY, and a cell that carries only a format is BLANK. A formula cell reports
// the type of its cached result, with an empty text result counted as a string.
CellType Sheet::cellType(int row, int col) const {
  Cell* c = FindCell(data_, row, col);
  if (!c) return CELLTYPE_EMPTY;
  switch (c->kind) {
    case kCellBlank: return CELLTYPE_BLANK;
    case kCellNumber: return CELLTYPE_NUMBER;
    case kCellString: return CELLTYPE_STRING;
    case kCellBoolErr: return c->hi ? CELLTYPE_ERROR : CELLTYPE_BOOLEAN;
    default:
      switch (FormulaResult(data_->formulas[c->lo])) {
        case 0: return CELLTYPE_NUMBER;
        case 1: case 4: return CELLTYPE_STRING;
        case 2: return CELLTYPE_BOOLEAN;
        default: return CELLTYPE_ERROR;
      }
  }
}

bool Sheet::isFormula(int row, int col) const {
  Cell* c = FindCell(data_, row, col);
  return c && c->kind == kCellFormula;
}

// The result points into the book's text buffer, so the next readStr on any sheet of this book
// overwrites it. Null for a missing cell and for one that holds neither a string nor a text
// formula result. An empty text result or an unreadable cached STRING gives "".
const char* Sheet::readStr(int row, int col, Format** format) {
  Cell* c = FindCell(data_, row, col);
  if (format) *format = c ? book_->formatObject(c->xf) : nullptr;
  if (!c) return nullptr;
  BookData* b = book_->data_;
  b->wide.clear();
  if (c->kind == kCellString) {
    b->sst.Chars(c->lo, &b->wide);
  } else if (c->kind == kCellFormula) {
    const Formula& f = data_->formulas[c->lo];
    int kind = FormulaResult(f);
    if (kind == 1) {
      if (!FormulaText(f, &b->wide)) b->wide.clear();
    } else if (kind != 4) {
      return nullptr;
    }
  } else {
    return nullptr;
  }
  b->codec.FromUtf16(b->wide.data(), b->wide.size(), &b->text);
  return b->text.c_str();
}

// Returns 0 for a missing cell and for anything other than a number or a numeric formula result.
// format is still filled in for any existing cell.
double Sheet::readNum(int row, int col, Format** format) const {
  Cell* c = FindCell(data_, row, col);
  if (format) *format = c ? book_->formatObject(c->xf) : nullptr;
  if (!c) return 0;
  if (c->kind == kCellNumber) return c->Num();
  if (c->kind == kCellFormula) {
    const Formula& f = data_->formulas[c->lo];
    if (FormulaResult(f) == 0) return GetDouble(f.body.data() + 6);
  }
  return 0;
}

bool Sheet::readBool(int row, int col) const {
  Cell* c = FindCell(data_, row, col);
  if (!c) return false;
  // A cell reads as a boolean only when hi is 0, so an error cell reads false whatever its code.
  if (c->kind == kCellBoolErr) return !c->hi && c->lo;
  if (c->kind == kCellFormula) {
    const Formula& f = data_->formulas[c->lo];
    // body[8] is the third byte of the cached result, where a boolean result keeps its value.
    if (FormulaResult(f) == 2) return f.body[8] != 0;
  }
  return false;
}

// Only numeric cells can be dates. Format numbers below 164 go by the built-in table; the others
// need their format code.
bool Sheet::isDate(int row, int col) const {
  if (cellType(row, col) != CELLTYPE_NUMBER) return false;
  Cell* c = FindCell(data_, row, col);
  const BookData& b = *book_->data_;
  if (c->xf >= b.xfs.size()) return false;
  int fmt = Get16(b.xfs[c->xf].data() + 2);
  if (fmt < 164) return IsDateFormat(fmt, nullptr);
  // A custom format: its code is in the FORMAT record with that number.
  for (const Item& it : b.globals) {
    // These records start with the format number, the character count and a flag byte whose bit 0
    // means 16-bit characters. Characters that would run past the record's end are dropped.
    if (it.rec.type != 0x041E || it.rec.data.size() < 5 || Get16(it.rec.data.data()) != fmt) continue;
    const uint8_t* d = it.rec.data.data();
    size_t cch = Get16(d + 2);
    bool wide = d[4] & 1;
    std::u16string code;
    for (size_t i = 0; i < cch && 5 + (i + 1) * (wide ? 2 : 1) <= it.rec.data.size(); ++i) {
      code.push_back(wide ? char16_t(Get16(d + 5 + 2 * i)) : char16_t(d[5 + i]));
    }
    std::string utf8;
    Utf16ToUtf8(code.data(), code.size(), &utf8);
    return IsDateFormat(fmt, utf8.c_str());
  }
  // A custom number with no matching FORMAT record is not a date.
  return false;
}

namespace {

// The cell at (row, col), made when missing. Null outside the bounds.
Cell* MakeCell(SheetData* s, int row, int col, uint16_t defaultXf, bool* existed) {
  // Null for non-worksheets and outside kMaxRows by kMaxCols. existed tells whether the cell was
  // already there. A new cell takes its column's XF, or defaultXf when the column has no settings.
  if (!s->worksheet || row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols) return nullptr;
  auto& cells = s->MakeRow(uint32_t(row))->cells;
  // Writing left to right appends at the row's end without any search.
  if (cells.empty() || cells.back().col < col) {
    *existed = false;
    Cell c{};
    c.col = uint8_t(col);
    const ColInfo* ci = s->ColAt(col);
    c.xf = ci ? ci->xf : defaultXf;
    cells.push_back(c);
    return &cells.back();
  }
  auto it = std::lower_bound(cells.begin(), cells.end(), col,
                             [](const Cell& a, int c) { return a.col < c; });
  if (it != cells.end() && it->col == col) {
    *existed = true;
    return &*it;
  }
  *existed = false;
  Cell c{};
  c.col = uint16_t(col);
  const ColInfo* ci = s->ColAt(col);
  c.xf = ci ? ci->xf : defaultXf;
  // Inserting at the lower_bound position keeps the row sorted by column.
  return &*cells.insert(it, c);
}

// A cell being overwritten gives up its formula data (the slot stays, unused).
void DropFormula(SheetData* s, Cell* c) {
  // Other cells refer to formulas by their position in the vector, so the entry is emptied rather
  // than erased.
  if (c->kind != kCellFormula) return;
  Formula& f = s->formulas[c->lo];
  f.body.clear();
  f.body.shrink_to_fit();
  f.stringRecs.clear();
}

}  // namespace

// Returns false for a read-only book, null text, a format from another book, or an out-of-range
// cell. Without a format, an existing cell keeps its XF.
bool Sheet::writeStr(int row, int col, const char* text, Format* format) {
  if (book_->data_->readOnly) return false;
  if (!text || (format && format->book_ != book_)) return false;
  BookData* b = book_->data_;
  b->codec.ToUtf16(text, &b->wide);
  if (b->wide.size() > 32767) b->wide.resize(32767);  // the most a cell holds
  uint32_t index;
  // Because the string is interned first, a string the table refuses leaves the sheet unchanged.
  if (!b->sst.Intern(b->wide, &index)) return false;
  bool existed;
  Cell* c = MakeCell(data_, row, col, DefaultCellXf(*b), &existed);
  if (!c) return false;
  DropFormula(data_, c);
  c->kind = kCellString;
  c->lo = index;
  if (format) c->xf = uint16_t(format->index());
  return true;
}

// Works like writeStr: the double is stored as two 32-bit halves, and a null format keeps an
// existing cell's XF.
bool Sheet::writeNum(int row, int col, double value, Format* format) {
  if (book_->data_->readOnly) return false;
  if (format && format->book_ != book_) return false;
  bool existed;
  Cell* c = MakeCell(data_, row, col, DefaultCellXf(*book_->data_), &existed);
  if (!c) return false;
  DropFormula(data_, c);
  c->kind = kCellNumber;
  c->SetNum(value);
  if (format) c->xf = uint16_t(format->index());
  return true;
}

bool Sheet::writeBlank(int row, int col, Format* format) {
  if (book_->data_->readOnly) return false;
  // A blank cell exists only to carry a format, so one is required.
  if (!format || format->book_ != book_) return false;
  bool existed;
  Cell* c = MakeCell(data_, row, col, DefaultCellXf(*book_->data_), &existed);
  if (!c) return false;
  DropFormula(data_, c);
  c->kind = kCellBlank;
  c->xf = uint16_t(format->index());
  return true;
}

// Clearing a missing cell inside the bounds succeeds, while out-of-range coordinates fail. The row
// entry stays even when its last cell goes; firstRow, lastRow and lastCol skip rows without cells.
bool Sheet::clearCell(int row, int col) {
  if (book_->data_->readOnly) return false;
  if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols) return false;
  Cell* c = FindCell(data_, row, col);
  if (!c) return true;
  DropFormula(data_, c);
  auto& cells = data_->rows[uint32_t(row)].cells;
  // c points into the row's vector, so its offset from data() is the element to erase.
  cells.erase(cells.begin() + (c - cells.data()));
  return true;
}

// With cells only at (3,5) and (7,2), firstRow gives 3, lastRow 8 and lastCol 6. All three return
// 0 for a sheet without cells.
int Sheet::firstRow() const {
  for (const auto& [r, row] : data_->rows) {
    if (!row.cells.empty()) return int(r);
  }
  return 0;
}

int Sheet::lastRow() const {
  for (auto it = data_->rows.rbegin(); it != data_->rows.rend(); ++it) {
    if (!it->second.cells.empty()) return int(it->first + 1);
  }
  return 0;
}

int Sheet::lastCol() const {
  int last = 0;
  for (const auto& [r, row] : data_->rows) {
    if (!row.cells.empty()) last = std::max(last, row.cells.back().col + 1);
  }
  return last;
}

// Rows rowFirst..rowLast become new rows, and everything from rowFirst down moves by their count:
// inserting 10..12 moves row 10 to 13. The call is refused when the last row with cells or a ROW
// record would be pushed to kMaxRows or beyond.
bool Sheet::insertRow(int rowFirst, int rowLast) {
  if (!writable() || rowFirst < 0 || rowLast < rowFirst || rowLast >= kMaxRows) return false;
  int count = rowLast - rowFirst + 1;
  // The last row that would move: rows with cells or a row record.
  int lastUsed = -1;
  // The scan runs from the bottom and stops at rows above rowFirst, since only rows at or below it
  // move.
  for (auto it = data_->rows.rbegin(); it != data_->rows.rend() && int(it->first) >= rowFirst; ++it) {
    if (it->second.hasRecord || !it->second.cells.empty()) {
      lastUsed = int(it->first);
      break;
    }
  }
  if (lastUsed >= 0 && lastUsed + count >= kMaxRows) return false;
  ShiftSheetRows(data_, rowFirst, count);
  return true;
}

// The width is given in characters, from the stored 1/256 units. -1 for columns out of range or
// without settings.
double Sheet::colWidth(int col) const {
  const ColInfo* ci = col >= 0 && col < kMaxCols ? data_->ColAt(col) : nullptr;
  return ci ? ci->width / 256.0 : -1;
}

// The width is in characters, 0 to 255. The test is written as !(...) so that NaN fails too.
bool Sheet::setCol(int colFirst, int colLast, double width, Format* format) {
  if (!writable() || colFirst < 0 || colLast < colFirst || colLast >= kMaxCols ||
      !(width >= 0 && width <= 255) || (format && format->book_ != book_)) {
    return false;
  }
  auto& items = data_->items;
  // The first COLINFO placeholder goes before the DIMENSIONS placeholder, or at the end when there
  // is none.
  if (std::none_of(items.begin(), items.end(), [](const Item& it) { return it.slot == Slot::kColInfo; })) {
    auto at = std::find_if(items.begin(), items.end(),
                           [](const Item& it) { return it.slot == Slot::kDimensions; });
    items.insert(at, {Slot::kColInfo, 0, {}});
  }
  // Columns keep their other settings; those without any get the default format.
  const uint16_t units = uint16_t(std::lround(width * 256));
  for (int c = colFirst; c <= colLast; ++c) {
    const ColInfo* old = data_->ColAt(c);
    ColInfo ci = old ? *old : ColInfo{0, DefaultCellXf(*book_->data_), 0};
    ci.width = units;
    if (format) ci.xf = uint16_t(format->index());
    ci.flags |= 0x0002;  // fUserSet: the width was set on purpose
    // Each column is set on its own, so a wider range may be split up, while SetCols keeps the
    // remaining parts of the ranges next to it.
    data_->SetCols(uint16_t(c), uint16_t(c), ci);
  }
  return true;
}

double Sheet::rowHeight(int row) const {
  if (row < 0) return -1;
  auto found = data_->rows.find(uint32_t(row));
  if (found == data_->rows.end() || !found->second.hasRecord) return -1;
  // The height in twips is the low 15 bits of the word at offset 6 of the ROW payload: 0x00FF is
  // 255 twips, which is 12.75 points. -1 for a row with no ROW record.
  return (Get16(found->second.record + 6) & 0x7FFF) / 20.0;
}

int Sheet::mergeCount() const { return int(data_->merges.size()); }

// Null output pointers are skipped. Returns false only for an index out of range.
bool Sheet::merge(int index, int* rowFirst, int* rowLast, int* colFirst, int* colLast) const {
  if (index < 0 || size_t(index) >= data_->merges.size()) return false;
  const Ref& m = data_->merges[size_t(index)];
  if (rowFirst) *rowFirst = m.rowFirst;
  if (rowLast) *rowLast = m.rowLast;
  if (colFirst) *colFirst = m.colFirst;
  if (colLast) *colLast = m.colLast;
  return true;
}

// A range is only checked against the sheet bounds, and each call adds one more entry to merges.
bool Sheet::setMerge(int rowFirst, int rowLast, int colFirst, int colLast) {
  if (!writable() || rowFirst < 0 || rowLast < rowFirst || rowLast >= kMaxRows ||
      colFirst < 0 || colLast < colFirst || colLast >= kMaxCols) {
    return false;
  }
  auto& items = data_->items;
  if (std::none_of(items.begin(), items.end(), [](const Item& it) { return it.slot == Slot::kMerged; })) {
    // After the window settings, as Excel orders them.
    auto at = items.end() - 1;
    for (auto it = items.begin(); it != items.end(); ++it) {
      uint16_t t = it->rec.type;
      if (it->slot == Slot::kRaw &&
          (t == kWindow2 || t == kPlv || t == kScl || t == kPane || t == kSelection)) {
        at = it + 1;
      }
    }
    items.insert(at, {Slot::kMerged, 0, {}});
  }
  data_->merges.push_back({uint16_t(rowFirst), uint16_t(rowLast), uint16_t(colFirst), uint16_t(colLast)});
  return true;
}

}  // namespace xls
