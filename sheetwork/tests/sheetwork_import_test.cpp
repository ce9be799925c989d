// ImportData, loaded by name as the program loads it, reading workbooks written by
// python3-xlwt, by DataExporter and as .xlsx packages; records checked in the record store.
#include "locales.h"
#include "sheetwork_support.h"

namespace {

using swtest::MakeRecord;
using swtest::Scratch;
using swtest::Shipped;
using swtest::StoredRecords;
using xls::testing::Oracle;

const char* const kHeading = "No.|Sample index|Item|Testing record|Unit|Testing time|Sample source|Sample type";

struct Expected {
  const char* sampleNum;
  const char* analyte;
  const char* value;
  const char* unit;
  const char* time;
  const char* source;
  const char* type;
};

void ExpectStored(const std::vector<TestRecord>& got, const std::vector<Expected>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    EXPECT_GT(got[i].ID, i ? got[i - 1].ID : 0);
    EXPECT_STREQ(got[i].SampleNum, want[i].sampleNum);
    EXPECT_STREQ(got[i].Analyte, want[i].analyte);
    EXPECT_STREQ(got[i].CheckData, want[i].value);
    EXPECT_STREQ(got[i].Unit, want[i].unit);
    EXPECT_STREQ(got[i].CheckTime, want[i].time);
    EXPECT_STREQ(got[i].SampleSource, want[i].source);
    EXPECT_STREQ(got[i].SampleType, want[i].type);
    EXPECT_STREQ(got[i].MachineType, "");
  }
}

class ImportData : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts with an empty record database.
    for (const char* f : {"db/item.db", "db/item.db-wal", "db/item.db-shm"}) std::remove(Scratch(f).c_str());
  }
  swtest::Library lib;
};

// Rows written by another program: texts, a number and a date-formatted number in the value
// and time columns, a boolean, an empty cell, and columns after H and a second sheet that are
// not imported.
TEST_F(ImportData, ReadsRowsWrittenByXlwt) {
  std::string path = Scratch("xlwt.xls");
  ASSERT_EQ(Oracle({"write-rows", path, "--extra-sheet", kHeading,
                    "#1|2016A001|GLU|5.6|mmol/L|2016/10/01 08:30:00|Ward 3|Serum|ignored",
                    "#2|2016A002|TC|#4.25|mmol/L|%2016/10/02 09:15:30|Ward 5|Plasma",
                    "#7|2016A002|TC|#4.25|mmol/L|%2016/10/02 09:15:30|Ward 5|Plasma",
                    "#3|2016A003|CRP||mg/L|2016/10/03|!1|葡萄糖"}),
            0);
  ASSERT_NE(lib->ImportData, nullptr);
  EXPECT_EQ(lib->ImportData(path.c_str()), 4);
  ExpectStored(StoredRecords(),
               {{"2016A001", "GLU", "5.6", "mmol/L", "2016/10/01 08:30:00", "Ward 3", "Serum"},
                {"2016A002", "TC", "4.25", "mmol/L", "2016/10/02 09:15:30", "Ward 5", "Plasma"},
                {"2016A002", "TC", "4.25", "mmol/L", "2016/10/02 09:15:30", "Ward 5", "Plasma"},
                {"2016A003", "CRP", "", "mg/L", "2016/10/03", "TRUE", "葡萄糖"}});
}

// What DataExporter writes, ImportData reads back as the same records with new identifiers.
TEST_F(ImportData, ReadsBackWhatDataExporterWrote) {
  TestRecord records[] = {MakeRecord("GLU", "S1", "5.6"), MakeRecord("UA", "S2", "310", "umol/L"),
                          MakeRecord("HbA1c", "S3", "6.1", "%", "2016/10/03 10:00:00", "", "Whole blood")};
  records[0].ID = 77;
  std::string path = Scratch("exported.xls");
  ASSERT_TRUE(lib->DataExporter(records, 3, Shipped("templete/export_en.xls").c_str(), path.c_str()));
  EXPECT_EQ(lib->ImportData(path.c_str()), 3);
  std::vector<TestRecord> stored = StoredRecords();
  ExpectStored(stored, {{"S1", "GLU", "5.6", "mmol/L", "2016/10/01 08:30:00", "Ward 3", "Serum"},
                        {"S2", "UA", "310", "umol/L", "2016/10/01 08:30:00", "Ward 3", "Serum"},
                        {"S3", "HbA1c", "6.1", "%", "2016/10/03 10:00:00", "", "Whole blood"}});
  EXPECT_NE(stored[0].ID, 77);
}

TEST_F(ImportData, ChoosesTheFormatByContentAndReadsXlsx) {
  std::string path = Scratch("named-xls-but-xlsx.xls");
  ASSERT_EQ(Oracle({"write-xlsx", path, kHeading,
                    "#1|2016A001|GLU|#5.6|mmol/L|%2016/10/01 08:30:00|Ward 3|Serum|ignored",
                    "#2|2016A002|ALT|12 U|U/L|2016/10/02 09:00:00|Ward & Co|<Serum>"}),
            0);
  EXPECT_EQ(lib->ImportData(path.c_str()), 2);
  ExpectStored(StoredRecords(),
               {{"2016A001", "GLU", "5.6", "mmol/L", "2016/10/01 08:30:00", "Ward 3", "Serum"},
                {"2016A002", "ALT", "12 U", "U/L", "2016/10/02 09:00:00", "Ward & Co", "<Serum>"}});
  // An .xls file under an .xlsx name is read as .xls.
  std::string xls = Scratch("named-xlsx-but-xls.xlsx");
  ASSERT_EQ(Oracle({"write-rows", xls, kHeading, "#1|S9|GLU|5.0"}), 0);
  EXPECT_EQ(lib->ImportData(xls.c_str()), 1);
}

TEST_F(ImportData, HeadingOnlyGivesZeroButBindsTheStore) {
  std::string path = Scratch("heading.xls");
  ASSERT_EQ(Oracle({"write-rows", path, kHeading}), 0);
  EXPECT_EQ(lib->ImportData(path.c_str()), 0);
  EXPECT_TRUE(StoredRecords().empty());
  EXPECT_TRUE(xls::testing::Exists(Scratch("db/item.db")));  // InitSearch ran
}

TEST_F(ImportData, UnreadableFilesGiveZero) {
  xls::testing::WriteFile(Scratch("text.xls"), "No.,Item\n1,GLU\n");
  xls::testing::WriteFile(Scratch("broken.xlsx"), std::string("PK\x03\x04", 4) + std::string(100, 'x'));
  std::string truncated = xls::testing::ReadFile(Shipped("templete/export_en.xls"));
  xls::testing::WriteFile(Scratch("truncated.xls"), truncated.substr(0, truncated.size() / 2));
  for (const char* name : {"missing.xls", "text.xls", "broken.xlsx", "truncated.xls", ""}) {
    EXPECT_EQ(lib->ImportData(Scratch(name).c_str()), 0) << name;
  }
  EXPECT_EQ(lib->ImportData(nullptr), 0);
  EXPECT_TRUE(StoredRecords().empty());
}

// Texts longer than their fields are cut to the field, never inside a character.
TEST_F(ImportData, LongTextsAreCutToTheirFields) {
  std::string longSample(100, 'S');
  std::string longUnit;
  for (int i = 0; i < 20; ++i) longUnit += "µ";  // two bytes each: 40 bytes for a 31-byte field
  std::string path = Scratch("long.xls");
  ASSERT_EQ(Oracle({"write-rows", path, kHeading, "#1|" + longSample + "|GLU|5.6|" + longUnit}), 0);
  EXPECT_EQ(lib->ImportData(path.c_str()), 1);
  std::vector<TestRecord> stored = StoredRecords();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(std::string(stored[0].SampleNum), std::string(63, 'S'));
  EXPECT_EQ(std::string(stored[0].Unit), longUnit.substr(0, 30));  // 15 whole characters
}

// In every locale an item longer than its field is cut after a whole character: in the C locale
// the engine hands over UTF-8, in a GB2312 locale GB2312.
TEST_F(ImportData, CutsEndOnACharacterBoundaryInEveryLocale) {
  std::string item;
  for (int i = 0; i < 70; ++i) item += "中";  // 210 bytes of UTF-8, 140 of GB2312
  std::string path = Scratch("wide-item.xls");
  ASSERT_EQ(Oracle({"write-rows", path, kHeading, "#1|S1|" + item + "|5.6"}), 0);
  struct Case {
    const char* locale;
    std::string stored;  // the 127-byte field's content
  };
  std::string utf8;
  std::string gb2312;
  for (int i = 0; i < 42; ++i) utf8 += "中";
  for (int i = 0; i < 63; ++i) gb2312 += "\xD6\xD0";
  const Case cases[] = {{"C", utf8}, {"C.UTF-8", utf8}, {"zh_CN.GB2312", gb2312}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    vorlix::testing::ScopedLocale locale(c.locale);
    ASSERT_TRUE(locale.ok());
    SetUp();
    EXPECT_EQ(lib->ImportData(path.c_str()), 1);
    std::vector<TestRecord> stored = StoredRecords();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(std::string(stored[0].Analyte), c.stored);
  }
}

}  // namespace
