// First-sheet readers for .xls (the xls engine) and .xlsx (minizip + tinyxml2).
#include "workbook_reader.h"

#include <tinyxml2.h>
#include <unzip.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "vorlix/numbers.h"
#include "text_codec.h"
#include "xls/xls.h"

namespace sheetwork {

namespace {

// The formats Sniff can tell apart; kUnknown covers a file that cannot be opened, one shorter than
// four bytes, and any other content.
enum class Kind { kUnknown, kXls, kXlsx };

// Reads at most the first eight bytes and decides by them alone, so a file's name or extension
// never matters; the OLE2 test needs all eight bytes, the other two tests need four.
Kind Sniff(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return Kind::kUnknown;
  unsigned char head[8] = {};
  size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  static const unsigned char kOle[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (n == 8 && std::memcmp(head, kOle, 8) == 0) return Kind::kXls;
  // Excel 2.x-4.0 files are a bare BIFF record stream, starting with its BOF record.
  if (n >= 4 && head[0] == 0x09 && (head[1] == 0x00 || head[1] == 0x02 || head[1] == 0x04)) {
    return Kind::kXls;
  }
  // A zip local file header; any zip archive passes here, and only the later parts lookup decides
  // whether it is a workbook.
  if (n >= 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4) return Kind::kXlsx;
  return Kind::kUnknown;
}

// ---------------------------------------------------------------------------------------------
// .xls

class XlsReader : public WorkbookReader {
 public:
  // The sheet belongs to the book, so releasing the book is all the cleanup this reader needs.
  ~XlsReader() override {
    if (book_) book_->release();
  }
  // Only the first sheet is kept; a workbook whose load fails or that has no sheet at index 0
  // makes Open fail, and WorkbookReader::Open then drops the reader.
  bool Open(const char* path) {
    book_ = xls::Book::create();
    if (!book_ || !book_->load(path)) return false;
    sheet_ = book_->getSheet(0);
    return sheet_ != nullptr;
  }
  // sheet_ is set whenever a reader reaches a caller, since WorkbookReader::Open returns only
  // readers whose Open succeeded.
  int LastRow() override { return sheet_->lastRow(); }
  bool CellText(int row, int col, std::string* out) override {
    out->clear();
    switch (sheet_->cellType(row, col)) {
      case xls::CELLTYPE_STRING: {
        const char* s = sheet_->readStr(row, col);
        if (!s) return false;
        *out = s;
        return true;
      }
      case xls::CELLTYPE_NUMBER: {
        double v = sheet_->readNum(row, col);
        *out = sheet_->isDate(row, col) ? DateText(v, book_->date1904()) : NumberText(v);
        return true;
      }
      case xls::CELLTYPE_BOOLEAN:
        *out = sheet_->readBool(row, col) ? "TRUE" : "FALSE";
        return true;
      // Empty, blank and error cells, and any other cell type, give no text.
      default:
        return false;
    }
  }

 private:
  xls::Book* book_ = nullptr;
  xls::Sheet* sheet_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// .xlsx

// Limits that keep a hostile archive (a zip bomb, a huge XML part) from costing more than a
// real workbook of a full sheet would.
constexpr size_t kMaxPartSize = size_t(512) << 20;

class Zip {
 public:
  // The archive stays open for the life of this object, and every part is read through the same
  // handle.
  explicit Zip(const char* path) : zip_(unzOpen64(path)) {}
  ~Zip() {
    if (zip_) unzClose(zip_);
  }
  bool ok() const { return zip_ != nullptr; }
  // The uncompressed part `name`; false when it is missing, damaged or too large.
  bool Read(const std::string& name, std::string* out) {
    out->clear();
    // The 2 asks minizip for a case-insensitive name match.
    if (unzLocateFile(zip_, name.c_str(), 2) != UNZ_OK) return false;
    if (unzOpenCurrentFile(zip_) != UNZ_OK) return false;
    // Parts are inflated 64 KiB at a time, so the size cap is checked before each append rather
    // than trusting the size the archive declares.
    char buf[65536];
    bool ok = true;
    while (true) {
      int n = unzReadCurrentFile(zip_, buf, sizeof buf);
      if (n < 0) {
        ok = false;
        break;
      }
      if (n == 0) break;
      // A part larger than kMaxPartSize (512 MiB) fails as a whole; no partial text is returned as
      // success.
      if (out->size() + size_t(n) > kMaxPartSize) {
        ok = false;
        break;
      }
      out->append(buf, size_t(n));
    }
    // The current file is closed on every path, after a read error too, so the next Read starts
    // from a clean state.
    if (unzCloseCurrentFile(zip_) != UNZ_OK) ok = false;  // also reports a CRC mismatch
    return ok;
  }

 private:
  unzFile zip_;
};

// All text under an element (<t> runs of a rich string), leaving out phonetic runs.
void CollectText(const tinyxml2::XMLElement* e, std::string* out) {
  // Recurses through run elements such as <r>, so a rich string's <t> pieces are joined in
  // document order.
  for (const tinyxml2::XMLNode* n = e->FirstChild(); n; n = n->NextSibling()) {
    if (const tinyxml2::XMLElement* c = n->ToElement()) {
      if (!std::strcmp(c->Name(), "rPh")) continue;
      if (!std::strcmp(c->Name(), "t")) {
        if (const char* t = c->GetText()) out->append(t);
      } else {
        CollectText(c, out);
      }
    }
  }
}

// Names in Office Open XML may carry a namespace prefix ("x:row"); compare the local part.
bool Is(const tinyxml2::XMLElement* e, const char* local) {
  // The part after the last colon is compared, so "x:row" and "row" both match "row".
  const char* name = e->Name();
  const char* colon = std::strrchr(name, ':');
  return !std::strcmp(colon ? colon + 1 : name, local);
}

// A null parent gives null, which lets lookups be nested such as Child(Child(root, "sheets"),
// "sheet").
const tinyxml2::XMLElement* Child(const tinyxml2::XMLElement* e, const char* local) {
  for (const tinyxml2::XMLElement* c = e ? e->FirstChildElement() : nullptr; c; c = c->NextSiblingElement()) {
    if (Is(c, local)) return c;
  }
  return nullptr;
}

// "B12" -> row 11, column 1. False for anything else.
bool ParseRef(const char* ref, int* row, int* col) {
  int c = 0, r = 0, letters = 0, digits = 0;
  const char* p = ref;
  // Letters are folded to lower case and read in base 26 with A as 1, so "AA3" gives 27 and then
  // column 26, row 2.
  while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) {
    c = c * 26 + ((*p | 0x20) - 'a' + 1);
    if (++letters > 3) return false;
    ++p;
  }
  while (*p >= '0' && *p <= '9') {
    r = r * 10 + (*p - '0');
    if (++digits > 7) return false;
    ++p;
  }
  // Trailing characters, a missing letter or digit part, or row 0 reject the reference.
  if (*p || letters == 0 || digits == 0 || r == 0) return false;
  *row = r - 1;
  *col = c - 1;
  return true;
}

// A part's path relative to the package root, from a relationship target seen from `base`
// ("xl/").
std::string ResolveTarget(const std::string& base, const char* target) {
  if (!target) return "";
  // A leading slash marks a target already relative to the package root, so only the slash is
  // dropped.
  if (target[0] == '/') return target + 1;
  std::string path = base + target;
  // Fold "dir/../" pairs.
  std::vector<std::string> parts;
  size_t start = 0;
  // The test uses <= so the text after the last slash is handled too; "xl/" plus
  // "../docProps/x.xml" folds to "docProps/x.xml", and a ".." at the root is dropped.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

class XlsxReader : public WorkbookReader {
 public:
  explicit XlsxReader(int maxCols) : maxCols_(maxCols) {}

  // Parts are read in this order because the sheet's cells need the shared strings and date styles
  // already loaded when each value is turned into text.
  bool Open(const char* path) {
    Zip zip(path);
    if (!zip.ok()) return false;
    std::string xml;
    // The workbook part, its relationships, and from them the first sheet.
    if (!zip.Read("xl/workbook.xml", &xml)) return false;
    tinyxml2::XMLDocument workbook;
    if (workbook.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) return false;
    const tinyxml2::XMLElement* root = workbook.RootElement();
    if (const tinyxml2::XMLElement* pr = Child(root, "workbookPr")) {
      const char* v = pr->Attribute("date1904");
      date1904_ = v && (!std::strcmp(v, "1") || !std::strcmp(v, "true"));
    }
    const tinyxml2::XMLElement* sheet = Child(Child(root, "sheets"), "sheet");
    if (!sheet) return false;
    const char* rid = nullptr;
    // The relationship id is taken from any attribute whose local name is "id" and that carries a
    // prefix; when several match, the last one wins.
    for (const tinyxml2::XMLAttribute* a = sheet->FirstAttribute(); a; a = a->Next()) {
      const char* colon = std::strrchr(a->Name(), ':');
      if (colon && !std::strcmp(colon + 1, "id")) rid = a->Value();
    }
    if (!rid || !zip.Read("xl/_rels/workbook.xml.rels", &xml)) return false;
    tinyxml2::XMLDocument rels;
    if (rels.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) return false;
    std::string sheetPath, stringsPath, stylesPath;
    for (const tinyxml2::XMLElement* r = rels.RootElement() ? rels.RootElement()->FirstChildElement() : nullptr; r;
         r = r->NextSiblingElement()) {
      const char* id = r->Attribute("Id");
      const char* type = r->Attribute("Type");
      std::string target = ResolveTarget("xl/", r->Attribute("Target"));
      // The sheet is the relationship whose Id matches; for shared strings and styles the last
      // relationship of that type wins.
      if (id && !std::strcmp(id, rid)) sheetPath = target;
      if (type && std::strstr(type, "/sharedStrings")) stringsPath = target;
      if (type && std::strstr(type, "/styles")) stylesPath = target;
    }
    if (sheetPath.empty()) return false;
    // A missing or unreadable strings part is tolerated and shared-string cells then give no text;
    // a strings part that is present but not valid XML fails the open.
    if (!stringsPath.empty() && zip.Read(stringsPath, &xml) && !ReadStrings(xml)) return false;
    // Styles are optional: without them no number is treated as a date.
    if (!stylesPath.empty() && zip.Read(stylesPath, &xml)) ReadStyles(xml);
    if (!zip.Read(sheetPath, &xml)) return false;
    return ReadSheet(xml);
  }

  int LastRow() override { return lastRow_; }

  bool CellText(int row, int col, std::string* out) override {
    out->clear();
    auto it = cells_.find(Key(row, col));
    if (it == cells_.end() || !it->second.hasText) return false;
    // Cells are kept as UTF-16 and converted to the process code page only when asked for.
    codec_.FromUtf16(it->second.text.data(), it->second.text.size(), out);
    return true;
  }

 private:
  struct Cell {
    bool hasText = false;
    std::u16string text;
  };
  // Row in the high 32 bits and column in the low ones, so the map orders cells by row and then
  // column.
  static uint64_t Key(int row, int col) { return (uint64_t(uint32_t(row)) << 32) | uint32_t(col); }

  bool ReadStrings(const std::string& xml) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS || !doc.RootElement()) return false;
    for (const tinyxml2::XMLElement* si = doc.RootElement()->FirstChildElement(); si;
         si = si->NextSiblingElement()) {
      if (!Is(si, "si")) continue;
      std::string text;
      CollectText(si, &text);
      strings_.push_back(std::move(text));
    }
    return true;
  }

  void ReadStyles(const std::string& xml) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS || !doc.RootElement()) return;
    std::map<int, std::string> codes;
    for (const tinyxml2::XMLElement* f = Child(Child(doc.RootElement(), "numFmts"), "numFmt"); f;
         f = f->NextSiblingElement()) {
      const char* code = f->Attribute("formatCode");
      // Custom formats by id; a repeated id keeps the last code.
      codes[f->IntAttribute("numFmtId", -1)] = code ? code : "";
    }
    for (const tinyxml2::XMLElement* xf = Child(Child(doc.RootElement(), "cellXfs"), "xf"); xf;
         xf = xf->NextSiblingElement()) {
      // Each xf adds one flag in document order, so a cell's s attribute indexes dateStyles_
      // directly.
      int id = xf->IntAttribute("numFmtId", 0);
      auto code = codes.find(id);
      dateStyles_.push_back(xls::IsDateFormat(id, code != codes.end() ? code->second.c_str() : nullptr));
    }
  }

  bool ReadSheet(const std::string& xml) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) return false;
    const tinyxml2::XMLElement* data = Child(doc.RootElement(), "sheetData");
    if (!data) return false;
    int nextRow = 0;
    for (const tinyxml2::XMLElement* row = data->FirstChildElement(); row; row = row->NextSiblingElement()) {
      if (!Is(row, "row")) continue;
      // A row without r follows the previous one, and a cell without r follows the previous cell
      // in its row.
      int r = row->IntAttribute("r", nextRow + 1) - 1;
      if (r < 0 || r >= (1 << 20)) return false;
      nextRow = r + 1;
      int nextCol = 0;
      for (const tinyxml2::XMLElement* c = row->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (!Is(c, "c")) continue;
        int cr = r, cc = nextCol;
        if (const char* ref = c->Attribute("r")) {
          if (!ParseRef(ref, &cr, &cc)) return false;
        }
        nextCol = cc + 1;
        // Every cell element counts toward LastRow, columns beyond maxCols_ and cells without a
        // value included.
        lastRow_ = std::max(lastRow_, cr + 1);
        if (cc >= maxCols_) continue;
        Cell cell;
        std::string text;
        cell.hasText = Value(c, &text);
        if (cell.hasText) xls::Utf8ToUtf16(text.data(), text.size(), &cell.text);
        // A later cell at the same reference replaces the earlier one.
        cells_[Key(cr, cc)] = std::move(cell);
      }
    }
    return true;
  }

  // The text a cell shows (see the header); false for empty and error cells.
  bool Value(const tinyxml2::XMLElement* c, std::string* out) {
    const char* type = c->Attribute("t");
    const tinyxml2::XMLElement* v = Child(c, "v");
    const char* raw = v ? v->GetText() : nullptr;
    std::string t = type ? type : "n";
    if (t == "inlineStr") {
      const tinyxml2::XMLElement* is = Child(c, "is");
      if (!is) return false;
      CollectText(is, out);
      return true;
    }
    if (!raw) return false;
    if (t == "s") {
      char* end;
      long index = std::strtol(raw, &end, 10);
      // The shared-string index must be the whole text and must fall inside strings_.
      if (*end || index < 0 || size_t(index) >= strings_.size()) return false;
      *out = strings_[size_t(index)];
      return true;
    }
    if (t == "str") {
      *out = raw;
      return true;
    }
    if (t == "b") {
      *out = std::strcmp(raw, "0") ? "TRUE" : "FALSE";
      return true;
    }
    if (t == "e") return false;
    if (t == "d") {  // an ISO 8601 date: shown in the records' form
      int y, mo, d, h = 0, mi = 0, s = 0;
      // At least the date must be read; time fields that are not read stay 0, and a text that does
      // not parse is returned unchanged.
      if (std::sscanf(raw, "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s) >= 3) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
        *out = buf;
        return true;
      }
      *out = raw;
      return true;
    }
    double value = 0;
    // A value that does not read as a number is passed through as its raw text.
    if (!vorlix::ParseNumber(raw, &value)) {
      *out = raw;
      return true;
    }
    int style = c->IntAttribute("s", 0);
    // A style index outside dateStyles_, or a workbook without styles, means the number is not a
    // date.
    bool date = style >= 0 && size_t(style) < dateStyles_.size() && dateStyles_[size_t(style)];
    *out = date ? DateText(value, date1904_) : NumberText(value);
    return true;
  }

  int maxCols_;
  int lastRow_ = 0;
  bool date1904_ = false;
  std::vector<std::string> strings_;
  std::vector<bool> dateStyles_;
  std::map<uint64_t, Cell> cells_;
  xls::TextCodec codec_;
};

}  // namespace

std::unique_ptr<WorkbookReader> WorkbookReader::Open(const char* path, int maxCols) {
  if (!path) return nullptr;
  switch (Sniff(path)) {
    case Kind::kXls: {
      auto r = std::make_unique<XlsReader>();
      if (r->Open(path)) return r;
      return nullptr;
    }
    case Kind::kXlsx: {
      auto r = std::make_unique<XlsxReader>(maxCols);
      if (r->Open(path)) return r;
      return nullptr;
    }
    default:
      return nullptr;
  }
}

// Formats at 15 significant digits, so a value such as 12.5 comes out as "12.5" and a whole number
// with no decimal point.
std::string NumberText(double value) { return vorlix::FormatNumber(value, 15); }

std::string DateText(double serial, bool date1904) {
  // The negated test also sends NaN down the number path.
  if (!(serial >= 0 && serial < 2958466)) return NumberText(serial);
  // Seconds since the epoch day, rounded; 1900-based serials count a 29 February 1900 that
  // never was, so serials before it start a day later.
  double days = std::floor(serial);
  // Rounding the fraction can give a full 86400 seconds, which the next lines carry into the
  // following day; a serial of 0.5 gives 43200 seconds, 12:00:00.
  long long seconds = std::llround((serial - days) * 86400.0);
  long long day = (long long)days;
  if (seconds >= 86400) {
    seconds -= 86400;
    ++day;
  }
  // Days since 1970-01-01 (civil-from-days below works on that).
  long long z;
  if (date1904) {
    z = day - 24107;  // 1904-01-01 is day 0
  } else {
    z = day - 25569;  // 1899-12-30 is day 0
    // Before the 1900 system's day 61 there is no phantom leap day to skip, so those serials move
    // one day forward.
    if (day < 61) z += 1;
  }
  // Civil date from days (proleptic Gregorian).
  z += 719468;
  // Rounds toward minus infinity for negative z, so era is the count of whole 400-year
  // (146097-day) cycles.
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  long long d = doy - (153 * mp + 2) / 5 + 1;
  long long m = mp < 10 ? mp + 3 : mp - 9;
  // Years in this calculation start in March, so January and February belong to the next calendar
  // year.
  if (m <= 2) ++y;
  char buf[128];
  std::snprintf(buf, sizeof buf, "%04lld/%02lld/%02lld %02lld:%02lld:%02lld", y, m, d, seconds / 3600,
                (seconds / 60) % 60, seconds % 60);
  return buf;
}

}  // namespace sheetwork
