// Real-world workbooks written by Excel, LibreOffice and other programs: each one loads or is
// refused with a reason; what loads reads as python3-xlrd reads it, and saving it again keeps
// everything xlrd sees and the compound file's other streams, in a well-formed stream. Workbooks
// of Excel 95 and older load read only: saving them fails and leaves no file.
#include <gtest/gtest.h>

#include "test_support.h"

namespace xls::testing {
namespace {

struct FixtureCase {
  const char* file;
  bool loads;
  const char* refusal;  // part of the error message when it does not load
  bool xlrdReads;       // xlrd can read the original (the damaged ones it cannot)
};

const FixtureCase kFixtures[] = {
    {"poi/55341_CellStyleBorder.xls", true, "", true},   // Excel 2010: XFCRC and XFEXT
    {"poi/ContinueRecordProblem.xls", true, "", true},   // strings across CONTINUE
    {"poi/ForShifting.xls", true, "", true},
    {"poi/Formatting.xls", true, "", true},
    {"poi/SimpleMultiCell.xls", true, "", true},
    {"poi/SimpleWithStyling.xls", true, "", true},
    {"poi/StringContinueRecords.xls", true, "", true},   // 1 MB, big SST with CONTINUEs
    {"poi/WORKBOOK_in_capitals.xls", true, "", true},    // stream name in capitals
    {"poi/colwidth.xls", true, "", true},
    {"poi/testEXCEL_95.xls", true, "", true},            // BIFF5 "Book" stream, Mac Excel
    {"xlrd/Formate.xls", true, "", true},                // LibreOffice, UTF-16 sheet names
    {"xlrd/biff4_no_format_no_window2.xls", true, "", true},  // BIFF4 worksheet file
    {"xlrd/corrupted_error.xls", true, "", false},       // FAT reuses a sector; data intact
    {"xlrd/formula_test_names.xls", true, "", true},
    {"xlrd/formula_test_sjmachin.xls", true, "", true},
    {"xlrd/invalid_formula.xls", true, "", false},       // WPS: formula xlrd cannot parse
    {"xlrd/issue20.xls", true, "", true},
    {"xlrd/namesdemo.xls", true, "", true},
    {"xlrd/picture_in_cell.xls", true, "", true},        // drawing records
    {"xlrd/profiles.xls", true, "", true},
    {"xlrd/ragged.xls", true, "", true},
    {"xlrd/xf_class.xls", true, "", true},
};

class FixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureTest, LoadsAsXlrdReadsAndRoundTrips) {
  const FixtureCase& fc = GetParam();
  std::string path = Fixture(fc.file);
  std::string error;
  BookPtr book(Load(path, &error));
  if (!fc.loads) {
    ASSERT_EQ(book.get(), nullptr);
    EXPECT_NE(error.find(fc.refusal), std::string::npos) << error;
    return;
  }
  ASSERT_NE(book.get(), nullptr) << error;
  std::string ours = CellDump(book.get());

  if (fc.xlrdReads) {
    std::string theirs;
    ASSERT_EQ(Oracle({"cells", path}, &theirs), 0) << theirs;
    EXPECT_EQ(ours, theirs);
  }

  std::string saved = ScratchDir() + "fixture-" + std::to_string(&fc - kFixtures) + ".xls";
  if (book->readOnly()) {
    EXPECT_FALSE(book->save(saved.c_str()));
    EXPECT_NE(std::string(book->errorMessage()).find("read only"), std::string::npos);
    EXPECT_FALSE(Exists(saved));
    return;
  }
  ASSERT_TRUE(book->save(saved.c_str())) << book->errorMessage();
  std::string report;
  EXPECT_EQ(Oracle({"check", saved}, &report), 0) << report;
  if (fc.xlrdReads) {
    EXPECT_EQ(Oracle({"same", path, saved}, &report), 0) << report;
  }
  BookPtr again(Load(saved, &error));
  ASSERT_NE(again.get(), nullptr) << error;
  EXPECT_EQ(CellDump(again.get()), ours);
}

INSTANTIATE_TEST_SUITE_P(Workbooks, FixtureTest, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<FixtureCase>& info) {
                           std::string name = info.param.file;
                           for (char& c : name) {
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// Writing into a template saved by another program keeps its other cells, formats, widths and
// streams, and the written cells read back with their formats.
TEST(FixtureWrite, WritingIntoAnExcelTemplateKeepsTheRest) {
  std::string path = Fixture("poi/55341_CellStyleBorder.xls");
  BookPtr book(Load(path));
  ASSERT_NE(book.get(), nullptr);
  int xfsBefore = book->formatCount();
  Format* centred = book->addFormat();
  ASSERT_NE(centred, nullptr);
  centred->setAlignH(ALIGNH_CENTER);
  Sheet* sheet = book->getSheet(0);
  ASSERT_TRUE(sheet->writeStr(20, 1, "written", centred));
  ASSERT_TRUE(sheet->writeNum(20, 0, 42));
  std::string saved = ScratchDir() + "template-write.xls";
  ASSERT_TRUE(book->save(saved.c_str()));

  std::string report;
  EXPECT_EQ(Oracle({"check", saved}, &report), 0) << report;  // includes the XF checksum
  EXPECT_EQ(Oracle({"same", path, saved}, &report), 0) << report;
  ASSERT_EQ(Oracle({"cell", saved, "0", "20", "1"}, &report), 0);
  EXPECT_NE(report.find("\"align\": 2"), std::string::npos) << report;
  EXPECT_NE(report.find("\"value\": \"written\""), std::string::npos) << report;
  BookPtr again(Load(saved));
  EXPECT_EQ(again->formatCount(), xfsBefore + 1);
  EXPECT_DOUBLE_EQ(again->getSheet(0)->readNum(20, 0), 42);
}

}  // namespace
}  // namespace xls::testing
