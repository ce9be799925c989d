// ImportData, loaded by name as the program loads it, reading workbooks written by
// python3-xlwt, by DataExporter and as .xlsx packages; records checked in the record store.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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
                    "#3|2016A003|CRP||mg/L|2016-10-03T07:05|!1|葡萄糖"}),
            0);
  ASSERT_NE(lib->ImportData, nullptr);
  EXPECT_EQ(lib->ImportData(path.c_str()), 4);
  ExpectStored(StoredRecords(),
               {{"2016A001", "GLU", "5.6", "mmol/L", "2016/10/01 08:30:00", "Ward 3", "Serum"},
                {"2016A002", "TC", "4.25", "mmol/L", "2016/10/02 09:15:30", "Ward 5", "Plasma"},
                {"2016A002", "TC", "4.25", "mmol/L", "2016/10/02 09:15:30", "Ward 5", "Plasma"},
                {"2016A003", "CRP", "", "mg/L", "2016/10/03 07:05:00", "TRUE", "葡萄糖"}});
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
  ASSERT_EQ(Oracle({"write-rows", path, kHeading,
                    "#1|" + longSample + "|GLU|5.6|" + longUnit + "|2016/10/01 08:30:00"}),
            0);
  EXPECT_EQ(lib->ImportData(path.c_str()), 1);
  std::vector<TestRecord> stored = StoredRecords();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(std::string(stored[0].SampleNum), std::string(63, 'S'));
  EXPECT_EQ(std::string(stored[0].Unit), longUnit.substr(0, 30));  // 15 whole characters
}

// In every locale an item longer than its field is cut after a whole character: in the C locale
// the engine hands over UTF-8, in a GB2312 locale GB2312.
TEST_F(ImportData, NumbersAndDatesReadTheSameInEveryLocale) {
  const std::string xls = Scratch("numbers.xls");
  const std::string xlsx = Scratch("numbers.xlsx");
  ASSERT_EQ(Oracle({"write-rows", xls, kHeading, "#1|S1|GLU|#4.9||2021/03/09 14:05:42|#2.5|Serum"}),
            0);
  ASSERT_EQ(Oracle({"write-xlsx", xlsx, kHeading,
                    "#1|S2|GLU|#4.9||%2021/03/09 14:05:42|#2.5|Serum"}),
            0);
  for (const char* name : {"C.UTF-8", "de_DE.UTF-8"}) {
    SCOPED_TRACE(name);
    vorlix::testing::ScopedLocale locale(name);
    ASSERT_TRUE(locale.ok());
    SetUp();
    EXPECT_EQ(lib->ImportData(xls.c_str()), 1);
    EXPECT_EQ(lib->ImportData(xlsx.c_str()), 1);
    ExpectStored(StoredRecords(),
                 {{"S1", "GLU", "4.9", "", "2021/03/09 14:05:42", "2.5", "Serum"},
                  {"S2", "GLU", "4.9", "", "2021/03/09 14:05:42", "2.5", "Serum"}});
  }
}

TEST_F(ImportData, CutsEndOnACharacterBoundaryInEveryLocale) {
  std::string item;
  for (int i = 0; i < 70; ++i) item += "中";  // 210 bytes of UTF-8, 140 of GB2312
  std::string path = Scratch("wide-item.xls");
  ASSERT_EQ(Oracle({"write-rows", path, kHeading, "#1|S1|" + item + "|5.6||2016/10/01 08:30:00"}), 0);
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

// What an import tells: every row to be stored, every row skipped with its reason.
struct Recorder : ImportCallBack {
  std::vector<std::pair<int, std::string>> rows;     // row number, item
  std::vector<std::pair<int, std::string>> skipped;  // row number, text at fault
  std::vector<int> ids;
  int cancelAt = -1;  // OnImportProgress answers false once `done` reaches it
  int progressCalls = 0;
  void OnImportRow(int row, const TestRecord* record) override {
    rows.emplace_back(row, record->Analyte);
    ids.push_back(record->ID);
  }
  void OnSkippedRow(int row, int reason, const char* text) override {
    EXPECT_EQ(reason, ImportSkipBadTime);
    skipped.emplace_back(row, text);
  }
  bool OnImportProgress(int done, int total) override {
    ++progressCalls;
    return cancelAt < 0 || done < cancelAt;
  }
};

// Blank rows are no records; ISO 8601 times become the stored form; a row whose time is not a
// time is not stored (it could never be listed again) and is reported with its row number.
TEST_F(ImportData, StoresOnlyRowsWithTimesAndReportsTheOthers) {
  std::string path = Scratch("rules.xls");
  ASSERT_EQ(Oracle({"write-rows", path, kHeading,
                    "#1|S1|A|1|u|2021/03/09 14:05:42",     // row 2: the stored form
                    "#2||||||",                            // row 3: blank (a number in A only)
                    "#3|S3|B|1|u|2021-03-09 14:05",        // row 4: ISO, no seconds
                    "#4|S4|C|1|u|2021-03-10T08:00:59",     // row 5: ISO with T
                    "#5|S5|D|1|u|2016/10/03",              // row 6: a day without a time
                    "#6|S6|E|1|u|",                        // row 7: no time
                    "#7|S7|F|1|u|2021/02/29 10:00:00",     // row 8: a day that does not exist
                    "#8|S8|G|1|u|%2020/12/31 23:59:59",    // row 9: a date cell
                    "#9|S9|H|1|u|2021-03-09 24:00"}),      // row 10: hour 24
            0);
  const std::vector<std::pair<int, std::string>> wantRows = {{2, "A"}, {4, "B"}, {5, "C"}, {9, "G"}};
  const std::vector<std::pair<int, std::string>> wantSkipped = {
      {6, "2016/10/03"}, {7, ""}, {8, "2021/02/29 10:00:00"}, {10, "2021-03-09 24:00"}};

  Recorder preview;
  ImportSummary summary;
  ASSERT_TRUE(lib->PreviewImport(path.c_str(), &preview, &summary));
  EXPECT_EQ(preview.rows, wantRows);
  EXPECT_EQ(preview.skipped, wantSkipped);
  EXPECT_EQ(preview.progressCalls, 0);
  EXPECT_EQ(summary.outcome, ImportDone);
  EXPECT_EQ(summary.rowsRead, 9);
  EXPECT_EQ(summary.stored, 4);
  EXPECT_EQ(summary.skipped, 4);
  EXPECT_EQ(summary.blank, 1);
  EXPECT_TRUE(StoredRecords().empty()) << "a preview stores nothing";

  Recorder import;
  ASSERT_TRUE(lib->ImportWithProgress(path.c_str(), &import, &summary));
  EXPECT_EQ(import.rows, wantRows);
  EXPECT_EQ(import.skipped, wantSkipped);
  EXPECT_GT(import.progressCalls, 0);
  EXPECT_STREQ(summary.firstTime, "2020/12/31 23:59:59");
  EXPECT_STREQ(summary.lastTime, "2021/03/10 08:00:59");
  std::vector<TestRecord> stored = StoredRecords();
  ASSERT_EQ(stored.size(), 4u);
  const char* const times[] = {"2021/03/09 14:05:42", "2021/03/09 14:05:00", "2021/03/10 08:00:59",
                               "2020/12/31 23:59:59"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_STREQ(stored[i].CheckTime, times[i]);
    EXPECT_EQ(stored[i].ID, import.ids[i]);
  }

  // ImportData follows the same rules and still counts the rows read.
  EXPECT_EQ(lib->ImportData(path.c_str()), 9);
  EXPECT_EQ(StoredRecords().size(), 8u);
}

TEST_F(ImportData, CancelStoresNothing) {
  std::vector<std::string> args = {"write-rows", Scratch("cancel.xls"), kHeading};
  for (int i = 0; i < 1000; ++i) args.push_back("#1|S" + std::to_string(i) + "|GLU|1|u|2021/03/09 14:05:42");
  ASSERT_EQ(Oracle(args), 0);
  Recorder cancel;
  cancel.cancelAt = 500;
  ImportSummary summary;
  EXPECT_FALSE(lib->ImportWithProgress(Scratch("cancel.xls").c_str(), &cancel, &summary));
  EXPECT_EQ(summary.outcome, ImportCancelled);
  EXPECT_EQ(summary.rowsRead, 1000);
  EXPECT_EQ(summary.stored, 0);
  EXPECT_TRUE(cancel.rows.empty());
  EXPECT_TRUE(StoredRecords().empty());
}

TEST_F(ImportData, HostileFilesAreRefusedWithNothingStored) {
  // Over the engine's size limit: a sparse file that starts like a workbook.
  std::string head = xls::testing::ReadFile(Shipped("templete/export_en.xls"));
  xls::testing::WriteFile(Scratch("huge.xls"), head);
  ASSERT_EQ(truncate(Scratch("huge.xls").c_str(), 300LL << 20), 0);
  xls::testing::WriteFile(Scratch("zeros.xls"), std::string(4096, '\0'));
  for (const char* name : {"huge.xls", "zeros.xls"}) {
    ImportSummary summary;
    EXPECT_FALSE(lib->ImportWithProgress(Scratch(name).c_str(), nullptr, &summary)) << name;
    EXPECT_EQ(summary.outcome, ImportUnreadable) << name;
    EXPECT_FALSE(lib->PreviewImport(Scratch(name).c_str(), nullptr, &summary)) << name;
  }
  EXPECT_FALSE(lib->ImportWithProgress(Scratch("zeros.xls").c_str(), nullptr, nullptr));
  EXPECT_TRUE(StoredRecords().empty());
  std::remove(Scratch("huge.xls").c_str());
}

// A kill in the middle of a 65,535-row import leaves the database as it was or with every row,
// and intact.
TEST_F(ImportData, AKillDuringAnImportStoresAllRowsOrNone) {
  constexpr int kRows = 65535;
  std::vector<TestRecord> records(kRows, MakeRecord("GLU", "S1", "5.6"));
  for (int i = 0; i < kRows; ++i) vorlix::CopyField(records[i].SampleNum, ("S" + std::to_string(i)).c_str());
  const std::string path = Scratch("full.xls");
  ASSERT_TRUE(lib->DataExporter(records.data(), kRows, Shipped("templete/export_en.xls").c_str(),
                                path.c_str()));
  // One undisturbed import gives the time the kills are spread over.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(lib->ImportData(path.c_str()), kRows);
  const auto full = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(StoredRecords().size(), static_cast<size_t>(kRows));

  const std::string heading = Scratch("heading-only.xls");
  ASSERT_EQ(Oracle({"write-rows", heading, kHeading}), 0);
  for (int tenth : {2, 5, 8}) {
    // The database exists and is empty before the import starts, so that a kill made before the
    // import reaches it still leaves a file to check.
    SetUp();
    ASSERT_EQ(lib->ImportData(heading.c_str()), 0);
    ASSERT_TRUE(xls::testing::Exists(Scratch("db/item.db")));
    pid_t child = fork();
    if (child == 0) {
      lib->ImportData(path.c_str());
      _exit(0);
    }
    std::this_thread::sleep_for(full * tenth / 10);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const size_t n = StoredRecords().size();
    EXPECT_TRUE(n == 0 || n == static_cast<size_t>(kRows)) << n << " rows after a kill at " << tenth << "/10";
    EXPECT_EQ(swtest::IntegrityCheck(), "ok");
  }
}

}  // namespace
