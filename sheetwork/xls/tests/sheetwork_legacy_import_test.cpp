// ImportData, loaded by name as the program loads it, reading workbooks of Excel 4.0 (a bare
// BIFF4 file in the GBK code page) and Excel 95 (a BIFF7 "Book" stream in Windows-1251) built
// by old_biff.py: the rows xlrd reads are stored, dates as the program's time text.
#include <cstdlib>

#include "sheetwork_support.h"

namespace {

using swtest::Scratch;
using swtest::StoredRecords;

class LegacyImport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string cmd = "/usr/bin/python3 '" XLS_TEST_DIR "/old_biff.py' '" + Scratch("") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  void SetUp() override {
    for (const char* f : {"db/item.db", "db/item.db-wal", "db/item.db-shm"}) std::remove(Scratch(f).c_str());
  }
  swtest::Library lib;
};

TEST_F(LegacyImport, StoresTheRowsOfExcel4And95Workbooks) {
  struct Case {
    const char* file;
    const char* items[3];  // item, source, text result of the formula
  };
  const Case cases[] = {
      {"import-biff4.xls", {"葡萄糖", "总胆固醇", "毫摩尔/升"}},
      {"import-biff7.xls", {"Глюкоза", "Холестерин общий", "мкмоль/л"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SetUp();
    ASSERT_EQ(lib->ImportData(Scratch(c.file).c_str()), 2);
    std::vector<TestRecord> stored = StoredRecords();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_STREQ(stored[0].SampleNum, "2016A001");
    EXPECT_STREQ(stored[0].Analyte, c.items[0]);
    EXPECT_STREQ(stored[0].CheckData, "5.6");
    EXPECT_STREQ(stored[0].Unit, "mmol/L");
    EXPECT_STREQ(stored[0].CheckTime, "2016/10/01 08:30:00");  // a date-formatted number
    EXPECT_STREQ(stored[0].SampleSource, c.items[1]);
    EXPECT_STREQ(stored[0].SampleType, "Serum");
    EXPECT_STREQ(stored[1].Analyte, c.items[2]);               // a formula's text result
    EXPECT_STREQ(stored[1].CheckData, "4.25");                 // a formula's number result
    EXPECT_STREQ(stored[1].CheckTime, "2016/10/02 09:15:30");
    EXPECT_STREQ(stored[1].SampleSource, "TRUE");
  }
}

// An encrypted Excel 95 workbook stores nothing.
TEST_F(LegacyImport, EncryptedWorkbookStoresNothing) {
  EXPECT_EQ(lib->ImportData(Scratch("biff5-encrypted.xls").c_str()), 0);
  EXPECT_TRUE(StoredRecords().empty());
}

}  // namespace
