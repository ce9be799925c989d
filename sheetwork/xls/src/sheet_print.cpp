// The print settings of a worksheet: its SETUP, WSBOOL, margin, HEADER and FOOTER records, and
// its Print_Titles name.
//
// A loaded sheet keeps these records where the file had them; a setting the sheet has no record
// for gets one, placed in the order of the page settings block.
#include <algorithm>
#include <cmath>

#include "book_data.h"
#include "print_titles.h"

namespace xls {

using namespace biff;

namespace {

enum : uint16_t {
  kHeader = 0x0014,
  kFooter = 0x0015,
  kLeftMargin = 0x0026,
  kRightMargin = 0x0027,
  kTopMargin = 0x0028,
  kBottomMargin = 0x0029,
  kWsBool = 0x0081,
  kSetup = 0x00A1,
};

// The page settings block in the order the file format gives it.
constexpr uint16_t kPageBlock[] = {0x002A, 0x002B, 0x0082, 0x0080, kDefaultRowHeight, kWsBool,
                                   0x001B, 0x001A, kHeader, kFooter, 0x0083, 0x0084,
                                   kLeftMargin, kRightMargin, kTopMargin, kBottomMargin, 0x004D,
                                   kSetup};

constexpr uint16_t kWsBoolFitToPage = 0x0100;
// SETUP: paper (2), scale (2), first page (2), pages wide (2), pages tall (2), options (2),
// resolutions (2 + 2), header and footer margins (8 + 8), copies (2).
constexpr size_t kSetupSize = 34;
constexpr uint16_t kSetupPortrait = 0x0002;
constexpr uint16_t kSetupNoPrinterData = 0x0004;  // paper, scale, orientation are not given
constexpr uint16_t kSetupNoOrientation = 0x0040;

int BlockRank(uint16_t type) {
  const uint16_t* end = std::end(kPageBlock);
  const uint16_t* at = std::find(std::begin(kPageBlock), end, type);
  return at == end ? -1 : int(at - std::begin(kPageBlock));
}

const Item* FindRecord(const SheetData& s, uint16_t type) {
  for (const Item& it : s.items) {
    if (it.slot == Slot::kRaw && it.rec.type == type) return &it;
  }
  return nullptr;
}

// The sheet's record of this type, made (empty) where the page settings block puts it.
std::vector<uint8_t>& RecordOf(SheetData* s, uint16_t type) {
  for (Item& it : s->items) {
    if (it.slot == Slot::kRaw && it.rec.type == type) return it.rec.data;
  }
  auto& items = s->items;
  const int rank = BlockRank(type);
  auto at = items.end();
  // After the last record of the block that comes before it ...
  for (auto it = items.begin(); it != items.end(); ++it) {
    int r = it->slot == Slot::kRaw ? BlockRank(it->rec.type) : -1;
    if (r >= 0 && r < rank) at = it + 1;
  }
  if (at == items.end()) {
    // ... else before the first that comes after it, else before the column settings and cells.
    at = std::find_if(items.begin(), items.end(), [&](const Item& it) {
      int r = it.slot == Slot::kRaw ? BlockRank(it.rec.type) : -1;
      return r > rank || it.slot == Slot::kColInfo || it.slot == Slot::kDimensions ||
             it.slot == Slot::kCells || (it.slot == Slot::kRaw && it.rec.type == kDefColWidth);
    });
    if (at == items.end() && !items.empty()) at = items.end() - 1;  // before the EOF
  }
  return items.insert(at, Item{Slot::kRaw, 0, {type, {}}})->rec.data;
}

// The SETUP payload, made with the defaults of a new sheet when missing or short.
std::vector<uint8_t>& SetupOf(SheetData* s) {
  auto& d = RecordOf(s, kSetup);
  if (d.size() < kSetupSize) {
    d.assign(kSetupSize, 0);
    Put16(&d[0], 9);    // A4
    Put16(&d[2], 100);  // 100 %
    Put16(&d[4], 1);
    Put16(&d[6], 1);
    Put16(&d[8], 1);
    Put16(&d[10], kSetupNoPrinterData | kSetupPortrait);
    double half = 0.5;
    std::memcpy(&d[16], &half, 8);
    std::memcpy(&d[24], &half, 8);
    Put16(&d[32], 1);
  }
  return d;
}

// Printer data becomes valid: orientation and paper are then read from SETUP.
void ValidatePrinterData(std::vector<uint8_t>& d) {
  uint16_t options = Get16(&d[10]);
  if (options & kSetupNoPrinterData) {
    options &= ~(kSetupNoPrinterData | kSetupNoOrientation);
    if (Get16(&d[0]) == 0) Put16(&d[0], 9);
    if (Get16(&d[2]) == 0) Put16(&d[2], 100);
    if (Get16(&d[32]) == 0) Put16(&d[32], 1);
    Put16(&d[10], options);
  }
}

bool ValidMargin(double inches) { return std::isfinite(inches) && inches >= 0 && inches <= 49; }

}  // namespace

bool Sheet::landscape() const {
  const Item* setup = FindRecord(*data_, kSetup);
  if (!setup || setup->rec.data.size() < 12) return false;
  uint16_t options = Get16(&setup->rec.data[10]);
  return !(options & (kSetupNoPrinterData | kSetupNoOrientation)) && !(options & kSetupPortrait);
}

bool Sheet::setLandscape(bool landscape) {
  if (!writable()) return false;
  auto& d = SetupOf(data_);
  ValidatePrinterData(d);
  uint16_t options = Get16(&d[10]);
  Put16(&d[10], landscape ? (options & ~kSetupPortrait) : (options | kSetupPortrait));
  return true;
}

bool Sheet::printFit(int* wide, int* tall) const {
  const Item* wsBool = FindRecord(*data_, kWsBool);
  if (!wsBool || wsBool->rec.data.size() < 2 || !(Get16(wsBool->rec.data.data()) & kWsBoolFitToPage)) {
    return false;
  }
  const Item* setup = FindRecord(*data_, kSetup);
  bool have = setup && setup->rec.data.size() >= 10;
  if (wide) *wide = have ? Get16(&setup->rec.data[6]) : 1;
  if (tall) *tall = have ? Get16(&setup->rec.data[8]) : 1;
  return true;
}

bool Sheet::setPrintFit(int wide, int tall) {
  if (!writable() || wide < 0 || tall < 0 || wide > 32767 || tall > 32767) return false;
  auto& setup = SetupOf(data_);
  Put16(&setup[6], uint32_t(wide));
  Put16(&setup[8], uint32_t(tall));
  auto& wsBool = RecordOf(data_, kWsBool);
  if (wsBool.size() < 2) wsBool = {0xC1, 0x04};  // outline symbols below and right of details
  Put16(wsBool.data(), Get16(wsBool.data()) | kWsBoolFitToPage);
  return true;
}

double Sheet::margin(uint16_t type, double fallback) const {
  const Item* m = FindRecord(*data_, type);
  return m && m->rec.data.size() >= 8 ? GetDouble(m->rec.data.data()) : fallback;
}

bool Sheet::setMargin(uint16_t type, double inches) {
  if (!writable() || !ValidMargin(inches)) return false;
  auto& d = RecordOf(data_, type);
  d.resize(8);
  std::memcpy(d.data(), &inches, 8);
  return true;
}

// Excel's margins when a sheet has no margin records: 0.75 inch at the sides, 1 inch above and
// below.
double Sheet::marginLeft() const { return margin(kLeftMargin, 0.75); }
double Sheet::marginRight() const { return margin(kRightMargin, 0.75); }
double Sheet::marginTop() const { return margin(kTopMargin, 1.0); }
double Sheet::marginBottom() const { return margin(kBottomMargin, 1.0); }
bool Sheet::setMarginLeft(double inches) { return setMargin(kLeftMargin, inches); }
bool Sheet::setMarginRight(double inches) { return setMargin(kRightMargin, inches); }
bool Sheet::setMarginTop(double inches) { return setMargin(kTopMargin, inches); }
bool Sheet::setMarginBottom(double inches) { return setMargin(kBottomMargin, inches); }

const char* Sheet::headerFooter(uint16_t type) {
  BookData* b = book_->data_;
  b->wide.clear();
  const Item* rec = FindRecord(*data_, type);
  if (rec && rec->rec.data.size() >= 3) {
    ContinuedReader in;
    in.AddSegment(rec->rec.data.data(), rec->rec.data.size());
    uint16_t cch;
    uint8_t flags;
    if (!in.U16(&cch) || !in.U8(&flags) || !in.Chars(cch, flags & 1, &b->wide)) b->wide.clear();
  }
  b->codec.FromUtf16(b->wide.data(), b->wide.size(), &b->text);
  return b->text.c_str();
}

bool Sheet::setHeaderFooter(uint16_t type, const char* text, double margin) {
  if (!writable() || !text || !ValidMargin(margin)) return false;
  BookData* b = book_->data_;
  b->codec.ToUtf16(text, &b->wide);
  if (b->wide.size() > 255) return false;  // the most Excel keeps
  bool wide = std::any_of(b->wide.begin(), b->wide.end(), [](char16_t c) { return c > 0xFF; });
  std::vector<uint8_t> d;
  if (!b->wide.empty()) {
    d = {uint8_t(b->wide.size()), 0, uint8_t(wide ? 1 : 0)};
    for (char16_t c : b->wide) {
      d.push_back(uint8_t(c));
      if (wide) d.push_back(uint8_t(c >> 8));
    }
  }
  RecordOf(data_, type) = std::move(d);
  auto& setup = SetupOf(data_);
  std::memcpy(&setup[type == kHeader ? 16 : 24], &margin, 8);
  return true;
}

const char* Sheet::header() { return headerFooter(kHeader); }
const char* Sheet::footer() { return headerFooter(kFooter); }
bool Sheet::setHeader(const char* text, double margin) { return setHeaderFooter(kHeader, text, margin); }
bool Sheet::setFooter(const char* text, double margin) { return setHeaderFooter(kFooter, text, margin); }

double Sheet::headerMargin() const {
  const Item* setup = FindRecord(*data_, kSetup);
  return setup && setup->rec.data.size() >= kSetupSize ? GetDouble(&setup->rec.data[16]) : 0.5;
}

double Sheet::footerMargin() const {
  const Item* setup = FindRecord(*data_, kSetup);
  return setup && setup->rec.data.size() >= kSetupSize ? GetDouble(&setup->rec.data[24]) : 0.5;
}

int Sheet::index() const {
  const auto& sheets = book_->data_->sheets;
  for (size_t i = 0; i < sheets.size(); ++i) {
    if (sheets[i].get() == data_) return int(i);
  }
  return -1;
}

bool Sheet::printRepeatRows(int* rowFirst, int* rowLast) const {
  int first, last;
  if (!PrintTitles(book_->data_).Rows(index(), &first, &last)) return false;
  if (rowFirst) *rowFirst = first;
  if (rowLast) *rowLast = last;
  return true;
}

bool Sheet::setPrintRepeatRows(int rowFirst, int rowLast) {
  if (!writable() || rowFirst < 0 || rowLast < rowFirst || rowLast >= kMaxRows) return false;
  return PrintTitles(book_->data_).SetRows(index(), rowFirst, rowLast);
}

}  // namespace xls
