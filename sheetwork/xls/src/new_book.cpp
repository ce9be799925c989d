// The records of a new workbook: the globals Excel needs to open a file without a repair prompt
// (fonts, the 15 style formats and the default cell format, the Normal style, window settings)
// and an empty worksheet with print and window settings.
#include "book_data.h"

namespace xls {

using namespace biff;

namespace {

struct Builder {
  std::vector<Item>* items;
  void Add(uint16_t type, std::vector<uint8_t> data) {
    items->push_back({Slot::kRaw, 0, {type, std::move(data)}});
  }
  void Add(Slot slot) { items->push_back({slot, 0, {}}); }
};

std::vector<uint8_t> Le(std::initializer_list<uint32_t> words16) {
  std::vector<uint8_t> d;
  for (uint32_t w : words16) {
    d.push_back(uint8_t(w));
    d.push_back(uint8_t(w >> 8));
  }
  return d;
}

std::vector<uint8_t> Bof(uint16_t dt) {
  // BIFF8, build and year of Excel 2003, file history flags, lowest BIFF version 6.
  std::vector<uint8_t> d = Le({0x0600, dt, 0x18AF, 0x07CD});
  for (uint8_t b : {0xC1, 0x00, 0x01, 0x00, 0x06, 0x04, 0x00, 0x00}) d.push_back(b);
  return d;
}

std::vector<uint8_t> Font(uint16_t height, uint16_t weight) {
  std::vector<uint8_t> d = Le({height, 0x0000, 0x7FFF, weight, 0x0000});
  d.insert(d.end(), {0x00, 0x00, 0x00, 0x00});  // underline, family, charset, reserved
  const char* name = "Arial";
  d.push_back(5);
  d.push_back(0);
  d.insert(d.end(), name, name + 5);
  return d;
}

std::array<uint8_t, 20> StyleXf(uint8_t usedFlags) {
  std::array<uint8_t, 20> x{};
  Put16(x.data() + 4, 0xFFF5);  // locked, style format, no parent
  x[6] = 0x20;
  x[9] = usedFlags;
  Put16(x.data() + 18, 0x20C0);
  return x;
}

}  // namespace

void CreateDefaultGlobals(BookData* book) {
  auto& g = book->globals;
  g.clear();
  Builder b{&g};
  b.Add(kBof, Bof(kBofGlobals));
  b.Add(0x00E1, Le({0x04B0}));  // INTERFACEHDR: UTF-16 code page
  b.Add(0x00C1, Le({0x0000}));  // MMS
  b.Add(0x00E2, {});            // INTERFACEEND
  {
    // WRITEACCESS: user name, padded with spaces to 112 bytes.
    std::vector<uint8_t> d(112, ' ');
    d[0] = 6;  // characters
    d[1] = 0;
    d[2] = 0;  // 8-bit characters
    std::memcpy(&d[3], "Vorlix", 6);
    b.Add(0x005C, d);
  }
  b.Add(kCodePage, Le({0x04B0}));
  b.Add(0x0161, Le({0}));             // DSF
  b.Add(0x009C, Le({0x000E}));        // FNGROUPCOUNT
  b.Add(0x0019, Le({0}));             // WINDOWPROTECT
  b.Add(0x0012, Le({0}));             // PROTECT
  b.Add(0x0013, Le({0}));             // PASSWORD
  b.Add(0x01AF, Le({0}));             // PROT4REV
  b.Add(0x01BC, Le({0}));             // PROT4REVPASS
  b.Add(kWindow1, Le({0x0168, 0x001E, 0x4000, 0x2000, 0x0038, 0, 0, 1, 0x0258}));
  b.Add(0x0040, Le({0}));             // BACKUP
  b.Add(0x008D, Le({0}));             // HIDEOBJ
  b.Add(0x0022, Le({0}));             // DATE1904
  b.Add(0x000E, Le({1}));             // CALCPRECISION
  b.Add(0x01B7, Le({0}));             // REFRESHALL
  b.Add(0x00DA, Le({0}));             // BOOKBOOL
  b.Add(Slot::kFonts);
  book->fonts.clear();
  for (int i = 0; i < 4; ++i) book->fonts.push_back({kFont, Font(200, 400)});
  b.Add(Slot::kXfs);
  book->xfs.clear();
  book->xfs.push_back(StyleXf(0x00));                        // Normal
  for (int i = 1; i < 15; ++i) book->xfs.push_back(StyleXf(0xF4));
  std::array<uint8_t, 20> cell{};
  Put16(cell.data() + 4, 0x0001);  // locked, cell format of style 0
  cell[6] = 0x20;
  Put16(cell.data() + 18, 0x20C0);
  book->xfs.push_back(cell);                                 // 15: default cell format
  b.Add(kStyle, {0x00, 0x80, 0x00, 0xFF});                   // built-in Normal style
  b.Add(0x0160, Le({1}));                                    // USESELFS
  b.Add(0x008C, Le({1, 1}));                                 // COUNTRY
  b.Add(Slot::kSst);
  b.Add(kEof, {});
}

std::unique_ptr<SheetData> CreateDefaultSheet(const BookData& book) {
  auto s = std::make_unique<SheetData>();
  s->worksheet = true;
  Builder b{&s->items};
  b.Add(kBof, Bof(kBofWorksheet));
  b.Add(Slot::kIndex);
  b.Add(0x000D, Le({1}));        // CALCMODE automatic
  b.Add(0x000C, Le({100}));      // CALCCOUNT
  b.Add(0x000F, Le({1}));        // REFMODE A1
  b.Add(0x0011, Le({0}));        // ITERATION
  {
    std::vector<uint8_t> d(8);   // DELTA 0.001
    double v = 0.001;
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) d[size_t(i)] = uint8_t(bits >> (8 * i));
    b.Add(0x0010, d);
  }
  b.Add(0x005F, Le({1}));        // SAVERECALC
  b.Add(0x002A, Le({0}));        // PRINTHEADERS
  b.Add(0x002B, Le({0}));        // PRINTGRIDLINES
  b.Add(0x0082, Le({1}));        // GRIDSET
  b.Add(0x0080, Le({0, 0, 0, 0}));  // GUTS
  b.Add(kDefaultRowHeight, Le({0, 0x00FF}));
  b.Add(0x0081, Le({0x04C1}));   // WSBOOL
  b.Add(0x0014, {});             // HEADER
  b.Add(0x0015, {});             // FOOTER
  b.Add(0x0083, Le({0}));        // HCENTER
  b.Add(0x0084, Le({0}));        // VCENTER
  {
    // SETUP: A4, 100 %, printer settings not given; 0.5 inch header and footer margins.
    std::vector<uint8_t> d = Le({9, 100, 1, 1, 1, 0x0004, 0, 0});
    double half = 0.5;
    uint64_t bits;
    std::memcpy(&bits, &half, 8);
    for (int k = 0; k < 2; ++k) {
      for (int i = 0; i < 8; ++i) d.push_back(uint8_t(bits >> (8 * i)));
    }
    d.push_back(1);
    d.push_back(0);
    b.Add(0x00A1, d);
  }
  b.Add(kDefColWidth, Le({8}));
  b.Add(Slot::kColInfo);
  b.Add(Slot::kDimensions);
  b.Add(Slot::kCells);
  // WINDOW2: grid lines, headers, zeros, outline symbols; selected and shown.
  b.Add(kWindow2, Le({0x06B6, 0, 0, 0x40, 0, 0, 0, 0, 0}));
  b.Add(kSelection, {3, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
  b.Add(kEof, {});
  (void)book;
  return s;
}

}  // namespace xls
