// Workbooks of Excel 2.x to 95: files built record by record (old_biff.py: BIFF2 with and
// without XF records, BIFF3, BIFF4, a BIFF4 workbook, BIFF5 and BIFF7 in several code pages) and
// real ones from other projects read as python3-xlrd reads them, cell by cell and date by date,
// and stay read only; damaged, encrypted and hostile ones are refused cleanly.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "biff.h"
#include "test_support.h"
#include "xls_input.h"

namespace xls::testing {
namespace {

using biff::Put16;
using biff::Put32;

// The folder the generator wrote its workbooks into, once per test process.
const std::string& Generated() {
  static const std::string dir = [] {
    std::string d = ScratchDir() + "old/";
    mkdir(d.c_str(), 0700);
    std::string cmd = "/usr/bin/python3 '" XLS_TEST_DIR "/old_biff.py' '" + d + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return d;
  }();
  return dir;
}

// The cells the engine reads as dates, in the oracle's "dates" format.
std::string DateDump(Book* book) {
  std::ostringstream out;
  for (int s = 0; s < book->sheetCount(); ++s) {
    Sheet* sheet = book->getSheet(s);
    for (int r = 0; r < sheet->lastRow(); ++r) {
      for (int c = 0; c < sheet->lastCol(); ++c) {
        if (sheet->isDate(r, c)) out << sheet->name() << '\t' << r << '\t' << c << '\n';
      }
    }
  }
  return out.str();
}

struct OldCase {
  const char* file;     // generated, or a fixture ("poi/...")
  bool generated;
  int sheets;
  const char* item;     // the text in B2, as UTF-8
  double widthB;        // column B's width in characters, -1 for none
};

const OldCase kOld[] = {
    {"biff2.xls", true, 1, "Café crème", -1},       // XF records, an IXFE, Windows-1252
    {"biff2-no-xf.xls", true, 1, "Café crème", -1}, // formats from the cell attributes
    {"biff3.xls", true, 1, "Глюкоза", 24},          // Windows-1251
    {"biff4.xls", true, 1, "葡萄糖", 24},           // GBK (code page 936)
    {"biff4-workbook.xls", true, 2, "Café crème", 24},  // each sheet with its own formats
    {"biff5.xls", true, 2, "Café crème", -1},
    {"biff7.xls", true, 2, "Глюкоза", -1},
    {"biff7-mac.xls", true, 2, "Café", -1},         // Macintosh Roman (code page 10000)
    {"biff7-gbk.xls", true, 2, "葡萄糖", -1},
    {"poi/testEXCEL_95.xls", false, 3, nullptr, -1},
    {"xlrd/biff4_no_format_no_window2.xls", false, 1, "TOTAL", 14.0625},
};

class OldBiff : public ::testing::TestWithParam<OldCase> {};

TEST_P(OldBiff, ReadsAsXlrdReadsAndStaysReadOnly) {
  const OldCase& oc = GetParam();
  std::string path = oc.generated ? Generated() + oc.file : Fixture(oc.file);
  std::string error;
  BookPtr book(Load(path, &error));
  ASSERT_NE(book.get(), nullptr) << error;
  EXPECT_TRUE(book->readOnly());
  ASSERT_EQ(book->sheetCount(), oc.sheets);

  std::string theirs;
  ASSERT_EQ(Oracle({"cells", path}, &theirs), 0) << theirs;
  EXPECT_EQ(CellDump(book.get()), theirs);
  ASSERT_EQ(Oracle({"dates", path}, &theirs), 0) << theirs;
  EXPECT_EQ(DateDump(book.get()), theirs);

  Sheet* sheet = book->getSheet(0);
  if (oc.item) {
    EXPECT_STREQ(sheet->readStr(oc.generated ? 1 : 0, 1), oc.item);
  }
  EXPECT_DOUBLE_EQ(sheet->colWidth(1), oc.widthB);
  if (oc.generated) {
    // Formulas keep their cached results, a text result in the file's code page.
    EXPECT_TRUE(sheet->isFormula(3, 1));
    EXPECT_EQ(sheet->cellType(3, 2), CELLTYPE_NUMBER);
    EXPECT_DOUBLE_EQ(sheet->readNum(3, 2), 12.5);
    EXPECT_EQ(sheet->cellType(3, 4), CELLTYPE_ERROR);
    EXPECT_TRUE(sheet->readBool(2, 4));
  }

  // Read only: nothing is written, and no file appears.
  std::string saved = ScratchDir() + "old-" + std::to_string(&oc - kOld) + ".xls";
  EXPECT_FALSE(book->save(saved.c_str()));
  EXPECT_NE(std::string(book->errorMessage()).find("read only"), std::string::npos);
  EXPECT_FALSE(Exists(saved));
  const char* data;
  size_t size;
  EXPECT_FALSE(book->saveRaw(&data, &size));
  EXPECT_FALSE(sheet->writeStr(0, 0, "x"));
  EXPECT_FALSE(sheet->writeNum(50, 0, 1));
  EXPECT_FALSE(sheet->insertRow(0, 0));
  EXPECT_FALSE(sheet->setCol(0, 0, 10));
  EXPECT_EQ(book->addSheet("More"), nullptr);
  EXPECT_EQ(book->addFormat(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Workbooks, OldBiff, ::testing::ValuesIn(kOld),
                         [](const ::testing::TestParamInfo<OldCase>& info) {
                           std::string name = info.param.file;
                           for (char& c : name) {
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

void Record(std::string* out, uint16_t type, const std::string& data) {
  char h[4];
  Put16(reinterpret_cast<uint8_t*>(h), type);
  Put16(reinterpret_cast<uint8_t*>(h) + 2, uint32_t(data.size()));
  out->append(h, 4);
  out->append(data);
}

std::string Le16(std::initializer_list<uint16_t> words) {
  std::string s;
  for (uint16_t w : words) {
    s.push_back(char(w & 0xFF));
    s.push_back(char(w >> 8));
  }
  return s;
}

std::string LoadError(const std::string& bytes) {
  BookPtr book;
  if (book->loadRaw(bytes.data(), bytes.size())) return "";
  EXPECT_EQ(book->sheetCount(), 0);
  return book->errorMessage();
}

// Bare BIFF2-BIFF5 streams that cannot be read, each refused with its reason and the version.
TEST(OldBiffDamage, UnreadableStreamsAreRefused) {
  struct Case {
    const char* name;
    std::string stream;
    const char* why;
  };
  std::string encrypted4, chart3, overlap5, outside5, noSheet4W, runaway2;
  Record(&encrypted4, 0x0409, Le16({0, 0x0010, 0}));
  Record(&encrypted4, 0x002F, Le16({0x1234, 0x5678}));
  Record(&encrypted4, 0x000A, "");
  Record(&chart3, 0x0209, Le16({0, 0x0020, 0}));
  Record(&chart3, 0x000A, "");
  // BIFF5 globals whose two sheets name one substream, or one past the end.
  std::string globals;
  Record(&globals, 0x0809, Le16({0x0500, 0x0005, 0, 1995}));
  std::string sheet;
  Record(&sheet, 0x0809, Le16({0x0500, 0x0010, 0, 1995}));
  Record(&sheet, 0x000A, "");
  auto bound = [](uint32_t at, const char* name) {
    std::string d(4, '\0');
    Put32(reinterpret_cast<uint8_t*>(&d[0]), at);
    d += std::string("\0\0", 2) + char(std::strlen(name)) + name;
    return d;
  };
  size_t sheetAt = globals.size() + 2 * (4 + 8) + 4;  // after two BOUNDSHEETs and the EOF
  overlap5 = globals;
  Record(&overlap5, 0x0085, bound(uint32_t(sheetAt), "A"));
  Record(&overlap5, 0x0085, bound(uint32_t(sheetAt), "B"));
  Record(&overlap5, 0x000A, "");
  overlap5 += sheet;
  outside5 = globals;
  Record(&outside5, 0x0085, bound(0x7FFFFFFF, "A"));
  Record(&outside5, 0x000A, "");
  Record(&noSheet4W, 0x0409, Le16({0, 0x0100, 0}));
  Record(&noSheet4W, 0x000A, "");
  Record(&runaway2, 0x0009, Le16({2, 0x0010}));
  Record(&runaway2, 0x0004, std::string("\0\0\0\0\0\0\0\x05" "ab", 10));
  runaway2.resize(runaway2.size() - 1);  // the LABEL claims a byte more than the stream holds
  Case cases[] = {
      {"encrypted BIFF4", encrypted4, "encrypted"},
      {"BIFF3 chart", chart3, "not a worksheet"},
      {"BIFF5 sheets overlap", overlap5, "overlap"},
      {"BIFF5 sheet outside", outside5, "outside"},
      {"BIFF4 workbook without sheets", noSheet4W, "no sheet"},
      {"BIFF2 record past the end", runaway2, "past the end"},
  };
  for (const Case& c : cases) {
    std::string why = LoadError(c.stream);
    EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    EXPECT_NE(why.find("BIFF"), std::string::npos) << c.name << ": " << why;
  }
  std::string error;
  EXPECT_EQ(Load(Generated() + "biff5-encrypted.xls", &error), nullptr);
  EXPECT_NE(error.find("encrypted"), std::string::npos) << error;
}

// Every prefix of each generated workbook and byte changes all over it: each loads or not, and
// whatever loads can be read (the fuzz target's checks).
TEST(OldBiffDamage, TruncatedAndMangledFilesFailCleanly) {
  for (const OldCase& oc : kOld) {
    if (!oc.generated) continue;
    std::string bytes = ReadFile(Generated() + oc.file);
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t len = 0; len <= bytes.size(); len += 1 + bytes.size() / 97) fuzz::ExerciseLegacy(data, len);
    uint32_t seed = 4242;
    for (int round = 0; round < 150; ++round) {
      std::string copy = bytes;
      for (int k = 0; k < 3; ++k) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        copy[seed % copy.size()] ^= char(1u << (seed >> 29));
      }
      fuzz::ExerciseLegacy(reinterpret_cast<const uint8_t*>(copy.data()), copy.size());
    }
  }
}

}  // namespace
}  // namespace xls::testing
