// CreateReport, loaded by name; reports read back by python3-xlrd, log lines from the log file.
#include <regex>

#include "sheetwork_support.h"

namespace {

using swtest::CellJson;
using swtest::Count;
using swtest::Has;
using swtest::LogText;
using swtest::MakeRecord;
using swtest::Scratch;
using swtest::Shipped;
using xls::testing::Oracle;

// Standard name passed to CreateReport; the expected reference texts below are the ones this
// standard gives in the database copied by SetUpTestSuite.
const char* const kAdult = "Adult reference intervals";

// Each test gets its own swtest::Library, while the standards database is copied once for the
// whole suite before any test runs.
class CreateReport : public ::testing::Test {
 protected:
  // An ASSERT here fails the suite's setup, so no test runs against a missing db/stand.db.
  static void SetUpTestSuite() { ASSERT_TRUE(vorlix::testing::CopyFromDist("db/stand.db")); }
  std::string Template() { return Shipped("inner/report_en.xls"); }
  std::string Inner() { return Shipped("inner/inner_data.xls"); }
  swtest::Library lib;
};

// The main path: three matched items give a three-row table, with the title and date filled in and
// the rest of the template kept.
TEST_F(CreateReport, FillsTitleDateAndABorderedTable) {
  ASSERT_NE(lib->CreateReport, nullptr);
  TestRecord records[] = {MakeRecord("GLU", "S1", "5.6"), MakeRecord("UA", "S2", "310", "umol/L"),
                          MakeRecord("HDL-C", "S3", "1.2")};
  std::string out = Scratch("report.xls");
  ASSERT_TRUE(lib->CreateReport(records, 3, Template().c_str(), out.c_str(), "Vorlix ", kAdult,
                               Inner().c_str()));
  std::string report;
  EXPECT_EQ(Oracle({"check", out}, &report), 0) << report;

  // B1: the title in front of the template's text, in the template's (bold, centred) format.
  std::string b1 = CellJson(out, 0, 1);
  EXPECT_TRUE(Has(b1, R"("value": "Vorlix Test Report")") && Has(b1, R"("bold": true)")) << b1;
  // D4: the local time, left-aligned.
  std::string d4 = CellJson(out, 3, 3);
  EXPECT_TRUE(std::regex_search(d4, std::regex(R"("value": "\d{4}-\d\d-\d\d \d\d:\d\d:\d\d")"))) << d4;
  EXPECT_TRUE(Has(d4, R"("align": 1)")) << d4;

  // Expected texts for one record, in column order C to G: item, unit, value, inner text,
  // reference.
  struct Row {
    const char* item;
    const char* unit;
    const char* value;
    const char* inner;
    const char* reference;
  } rows[] = {
      {"GLU", "mmol/L", "5.6", "Glucose: plasma glucose, fasting sample", "3.9-6.1 mmol/L (fasting)"},
      {"UA", "umol/L", "310", "Uric acid", "150-420 umol/L"},
      {"HDL-C", "mmol/L", "1.2", "High-density lipoprotein cholesterol", "> 1.04 mmol/L"},
  };
  // The table starts at row index 6. For i = 0 it checks row 6 and numbers it "1"; the next four
  // cells are columns 2 to 5.
  for (int i = 0; i < 3; ++i) {
    int r = 6 + i;
    SCOPED_TRACE("row " + std::to_string(r));
    std::string number = CellJson(out, r, 1);
    EXPECT_TRUE(Has(number, "\"value\": \"" + std::to_string(i + 1) + "\"") && Has(number, R"("kind": "N")"));
    // The number cell, the middle cells and the reference cell each have their own border pattern,
    // so both outer edges and the inner lines of the table are checked.
    EXPECT_TRUE(Has(number, R"("borders": [1, 0, 0, 1], "colours": [8, 0, 0, 8])")) << number;
    EXPECT_TRUE(Has(number, R"("align": 2)"));
    const char* texts[] = {rows[i].item, rows[i].unit, rows[i].value, rows[i].inner};
    for (int c = 0; c < 4; ++c) {
      std::string cell = CellJson(out, r, 2 + c);
      EXPECT_TRUE(Has(cell, std::string("\"value\": \"") + texts[c] + "\"")) << cell;
      EXPECT_TRUE(Has(cell, R"("borders": [1, 1, 1, 1], "colours": [8, 8, 8, 8])")) << cell;
    }
    std::string ref = CellJson(out, r, 6);
    EXPECT_TRUE(Has(ref, std::string("\"value\": \"") + rows[i].reference + "\"")) << ref;
    EXPECT_TRUE(Has(ref, R"("borders": [0, 1, 0, 1], "colours": [0, 8, 0, 8])")) << ref;
  }
  // The rest of the template: unchanged above the table, moved down below it.
  EXPECT_EQ(Oracle({"same", Template(), out, "--skip", "Report:0:0", "--skip", "Report:3:3",
                    "--moved", "Report:6:3"},
                   &report),
            0)
      << report;
  // In the template "Checked by:" sits at row 7, as the empty report shows; three records push it
  // down three rows, to 10.
  EXPECT_TRUE(Has(CellJson(out, 10, 1), R"("value": "Checked by:")"));

  std::string log = LogText();
  EXPECT_TRUE(Has(log, "open ini " + Inner())) << log;
  EXPECT_TRUE(Has(log, "inner data item name GLU data Glucose: plasma glucose, fasting sample")) << log;
  // One log line for each of the 12 entries in the inner data, however many records there are.
  EXPECT_EQ(Count(log, "inner data item name "), 12);
  EXPECT_EQ(Count(log, "not find item"), 0);
}

// Item names match whole and exactly; an item without inner data leaves its cell empty and is
// logged with the table's size. A standard without the item gives an empty reference.
TEST_F(CreateReport, UnmatchedItemsAreLoggedAndLeftEmpty) {
  // "glu" differs in case and "GLU " has a trailing space, so neither matches GLU; TG matches and
  // fills row 8.
  TestRecord records[] = {MakeRecord("glu", "S1", "5.6"), MakeRecord("GLU ", "S2", "5.7"),
                          MakeRecord("TG", "S3", "1.1")};
  std::string out = Scratch("unmatched.xls");
  ASSERT_TRUE(lib->CreateReport(records, 3, Template().c_str(), out.c_str(), "", "Paediatric reference intervals",
                               Inner().c_str()));
  std::string log = LogText();
  // The log line carries the inner table's size (12) in front of the unmatched name.
  EXPECT_TRUE(Has(log, "litExcelData=12,not find item glu")) << log;
  EXPECT_TRUE(Has(log, "litExcelData=12,not find item GLU ")) << log;
  // Either kind counts as empty: the cell may be absent or present without a value.
  EXPECT_TRUE(Has(CellJson(out, 6, 5), R"("kind": "empty")") || Has(CellJson(out, 6, 5), R"("kind": "blank")"));
  EXPECT_TRUE(Has(CellJson(out, 8, 5), R"("value": "Triglycerides, after 12 hours of fasting")"));
  std::string ref = CellJson(out, 8, 6);  // TG has no paediatric reference
  EXPECT_TRUE(Has(ref, R"("value": "")") && Has(ref, R"("borders": [0, 1, 0, 1])")) << ref;
  // An empty title leaves B1 as the template has it.
  EXPECT_TRUE(Has(CellJson(out, 0, 1), R"("value": "Test Report")"));
}

// The inner data has two GLU entries, an all-empty row and TC with no text.
TEST_F(CreateReport, FirstOfEqualInnerNamesWinsAndEmptyRowsAreLogged) {
  std::string inner = Scratch("inner-dupes.xls");
  ASSERT_EQ(Oracle({"write-rows", inner, "Item|Description", "GLU|first text", "GLU|second text", "|",
                    "TC|"}),
            0);
  // The logs are cleared so that the checks below see only this call's lines.
  swtest::ClearLogs();
  TestRecord records[] = {MakeRecord("GLU", "S1", "5.6"), MakeRecord("GLU", "S2", "5.9"), MakeRecord("TC", "S3", "4.0")};
  std::string out = Scratch("dupes.xls");
  ASSERT_TRUE(lib->CreateReport(records, 3, Template().c_str(), out.c_str(), "T ", kAdult, inner.c_str()));
  EXPECT_TRUE(Has(CellJson(out, 6, 5), R"("value": "first text")"));
  // Both GLU records get the first entry's text, not the later one.
  EXPECT_TRUE(Has(CellJson(out, 7, 5), R"("value": "first text")"));
  // A name without text still has its entry: an empty text is written.
  EXPECT_TRUE(Has(CellJson(out, 8, 5), R"("value": "")"));
  std::string log = LogText();
  // The second GLU entry is still read and logged, even though the first one wins.
  EXPECT_TRUE(Has(log, "inner data item name GLU data second text"));
  EXPECT_TRUE(Has(log, "inner data decoder fail"));
  // TC is logged with nothing after its name; the line may end with \n or \r.
  EXPECT_TRUE(Has(log, "inner data item name TC\n") || Has(log, "inner data item name TC\r")) << log;
  EXPECT_EQ(Count(log, "not find item"), 0);
}

// With no records only B1 and D4 change, and "Checked by:" stays at row 7.
TEST_F(CreateReport, NoRecordsStillWritesTitleAndDate) {
  std::string out = Scratch("norecords.xls");
  ASSERT_TRUE(lib->CreateReport(nullptr, 0, Template().c_str(), out.c_str(), "Empty ", kAdult, Inner().c_str()));
  std::string report;
  EXPECT_EQ(Oracle({"same", Template(), out, "--skip", "Report:0:0", "--skip", "Report:3:3"}, &report), 0)
      << report;
  EXPECT_TRUE(Has(CellJson(out, 0, 1), R"("value": "Empty Test Report")"));
  EXPECT_TRUE(Has(CellJson(out, 7, 1), R"("value": "Checked by:")"));
}

// A missing template or inner data without entries makes CreateReport fail, and no output file is
// left behind.
TEST_F(CreateReport, WithoutInnerDataOrTemplateNoReportIsWritten) {
  std::string headingOnly = Scratch("inner-heading.xls");
  ASSERT_EQ(Oracle({"write-rows", headingOnly, "Item|Description"}), 0);
  TestRecord r = MakeRecord("GLU", "S1", "5.6");
  std::string out = Scratch("never.xls");
  swtest::ClearLogs();
  // The heading-only file is opened and logged, but it yields no entries, so no "inner data" line
  // appears and the call fails.
  EXPECT_FALSE(lib->CreateReport(&r, 1, Template().c_str(), out.c_str(), "", kAdult, headingOnly.c_str()));
  std::string log = LogText();
  EXPECT_TRUE(Has(log, "open ini " + headingOnly)) << log;
  EXPECT_FALSE(Has(log, "inner data")) << log;
  EXPECT_FALSE(lib->CreateReport(&r, 1, Template().c_str(), out.c_str(), "", kAdult,
                                Scratch("missing-inner.xls").c_str()));
  EXPECT_FALSE(lib->CreateReport(&r, 1, Scratch("missing-template.xls").c_str(), out.c_str(), "", kAdult,
                                Inner().c_str()));
  EXPECT_FALSE(xls::testing::Exists(out));
}

// A table too long for the sheet would overwrite the template's rows below it: refused.
TEST_F(CreateReport, TableThatDoesNotFitIsRefused) {
  // With the table starting at row index 6, 65,531 records would reach row index 65,536. That is
  // past the 65,536 rows (0 to 65,535) of an .xls sheet, even before the template's rows below are
  // moved.
  std::vector<TestRecord> records(65531, MakeRecord("GLU", "S", "5.6"));
  std::string out = Scratch("toolong.xls");
  EXPECT_FALSE(lib->CreateReport(records.data(), int(records.size()), Template().c_str(), out.c_str(), "",
                                kAdult, Inner().c_str()));
  EXPECT_FALSE(xls::testing::Exists(out));
}

}  // namespace
