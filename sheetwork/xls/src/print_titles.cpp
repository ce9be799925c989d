// Print_Titles: NAME, EXTERNSHEET and SUPBOOK records among the globals.
#include "print_titles.h"

namespace xls {

using namespace biff;

namespace {

enum : uint16_t {
  kExternSheet = 0x0017,
  kName = 0x0018,
  kCountry = 0x008C,
};
constexpr uint8_t kBuiltinPrintTitles = 0x07;
constexpr uint16_t kNameBuiltin = 0x0020;  // fBuiltin of the NAME option flags
constexpr uint16_t kSelfReference = 0x0401;  // SUPBOOK of the workbook's own sheets
constexpr uint8_t kPtgArea3d = 0x3B;

// NAME: options (2), shortcut (1), cch (1), cce (2), reserved (2), itab (2), four lengths of
// texts that are empty here (4), the name (option byte, characters), the formula (cce bytes).
struct NameView {
  bool builtinPrintTitles = false;
  uint16_t itab = 0;
  size_t formulaAt = 0;
  uint16_t cce = 0;
};

NameView ViewName(const std::vector<uint8_t>& d) {
  NameView v;
  if (d.size() < 16) return v;
  uint8_t cch = d[3];
  bool wide = d[14] & 1;
  size_t nameBytes = size_t(cch) * (wide ? 2 : 1);
  if (15 + nameBytes > d.size()) return v;
  v.itab = Get16(&d[8]);
  v.cce = Get16(&d[4]);
  v.formulaAt = 15 + nameBytes;
  uint16_t code = wide ? (cch ? Get16(&d[15]) : 0xFFFF) : d[15];
  v.builtinPrintTitles = (Get16(&d[0]) & kNameBuiltin) && cch == 1 && code == kBuiltinPrintTitles &&
                         v.formulaAt + v.cce <= d.size();
  return v;
}

// The formula of whole rows first..last through EXTERNSHEET entry ixti.
std::vector<uint8_t> RowsFormula(int ixti, int first, int last) {
  std::vector<uint8_t> f(11);
  f[0] = kPtgArea3d;
  Put16(&f[1], uint32_t(ixti));
  Put16(&f[3], uint32_t(first));
  Put16(&f[5], uint32_t(last));
  Put16(&f[7], 0x0000);
  Put16(&f[9], 0x00FF);
  return f;
}

}  // namespace

Item* PrintTitles::FindName(int sheet) const {
  for (Item& it : book_->globals) {
    if (it.slot != Slot::kRaw || it.rec.type != kName) continue;
    NameView v = ViewName(it.rec.data);
    if (v.builtinPrintTitles && v.itab == sheet + 1) return &it;
  }
  return nullptr;
}

bool PrintTitles::Rows(int sheet, int* first, int* last) const {
  const Item* name = FindName(sheet);
  if (!name) return false;
  const auto& d = name->rec.data;
  NameView v = ViewName(d);
  // The first 3-D area of whole rows (Excel writes rows and columns as a union of two areas).
  for (size_t i = v.formulaAt; i + 11 <= v.formulaAt + v.cce; ++i) {
    if ((d[i] & 0x1F) == (kPtgArea3d & 0x1F) && d[i] >= 0x20 && d[i] < 0x80 &&
        (Get16(&d[i + 7]) & 0xFF) == 0 && (Get16(&d[i + 9]) & 0xFF) == 0xFF) {
      *first = Get16(&d[i + 3]);
      *last = Get16(&d[i + 5]);
      return true;
    }
  }
  return false;
}

size_t PrintTitles::After(std::initializer_list<uint16_t> types) const {
  const auto& g = book_->globals;
  size_t at = 0;
  for (size_t i = 0; i < g.size(); ++i) {
    if (g[i].slot == Slot::kBoundSheet) at = i + 1;
    if (g[i].slot != Slot::kRaw) continue;
    for (uint16_t t : types) {
      if (g[i].rec.type == t) at = i + 1;
    }
  }
  if (at == 0) {
    // No sheet yet: before the string table, as addSheet places BOUNDSHEETs.
    for (size_t i = 0; i < g.size(); ++i) {
      if (g[i].slot == Slot::kSst) return i;
    }
    return g.empty() ? 0 : g.size() - 1;
  }
  return at;
}

int PrintTitles::InternalRef(int sheet) {
  auto& g = book_->globals;
  // The SUPBOOK of the workbook itself, added after the others when missing.
  int supBook = -1, supBooks = 0;
  for (const Item& it : g) {
    if (it.slot != Slot::kRaw || it.rec.type != kSupBook) continue;
    if (it.rec.data.size() == 4 && Get16(&it.rec.data[2]) == kSelfReference) supBook = supBooks;
    ++supBooks;
  }
  if (supBook < 0) {
    std::vector<uint8_t> d(4);
    Put16(&d[0], uint32_t(book_->sheets.size()));  // kept current on save
    Put16(&d[2], kSelfReference);
    g.insert(g.begin() + long(After({kCountry, kSupBook})), Item{Slot::kRaw, 0, {kSupBook, d}});
    supBook = supBooks;
  }
  // EXTERNSHEET: count, then (SUPBOOK, first sheet, last sheet) entries. It follows the SUPBOOKs.
  Item* table = nullptr;
  for (Item& it : g) {
    if (it.slot == Slot::kRaw && it.rec.type == kExternSheet) table = &it;
  }
  if (!table) {
    auto at = g.insert(g.begin() + long(After({kCountry, kSupBook})), Item{Slot::kRaw, 0, {kExternSheet, {0, 0}}});
    table = &*at;
  }
  auto& d = table->rec.data;
  if (d.size() < 2 || d.size() != 2 + 6 * size_t(Get16(&d[0]))) return -1;
  uint16_t count = Get16(&d[0]);
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* x = &d[2 + 6 * i];
    if (Get16(x) == supBook && Get16(x + 2) == sheet && Get16(x + 4) == sheet) return i;
  }
  if (count == 0xFFFF || d.size() + 6 > kMaxRecordData) return -1;
  uint8_t x[6];
  Put16(x, uint32_t(supBook));
  Put16(x + 2, uint32_t(sheet));
  Put16(x + 4, uint32_t(sheet));
  d.insert(d.end(), x, x + 6);
  Put16(&d[0], count + 1u);
  return count;
}

bool PrintTitles::SetRows(int sheet, int first, int last) {
  int ixti = InternalRef(sheet);
  if (ixti < 0) return false;
  std::vector<uint8_t> formula = RowsFormula(ixti, first, last);
  if (Item* name = FindName(sheet)) {
    auto& d = name->rec.data;
    NameView v = ViewName(d);
    d.erase(d.begin() + long(v.formulaAt), d.begin() + long(v.formulaAt + v.cce));
    d.insert(d.begin() + long(v.formulaAt), formula.begin(), formula.end());
    Put16(&d[4], uint32_t(formula.size()));
    return true;
  }
  std::vector<uint8_t> d(15, 0);
  Put16(&d[0], kNameBuiltin);
  d[3] = 1;                                  // one character: the built-in name's code
  Put16(&d[4], uint32_t(formula.size()));
  Put16(&d[8], uint32_t(sheet + 1));         // local to the sheet
  d[14] = 0;                                 // 8-bit characters
  d.push_back(kBuiltinPrintTitles);
  d.insert(d.end(), formula.begin(), formula.end());
  auto& g = book_->globals;
  g.insert(g.begin() + long(After({kCountry, kSupBook, kExternSheet, kName})), Item{Slot::kRaw, 0, {kName, d}});
  return true;
}

}  // namespace xls
