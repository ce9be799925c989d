// DataExporter, loaded by name as the program loads it; results read back by python3-xlrd.
#include "sheetwork_support.h"

namespace {

using swtest::CellJson;
using swtest::Has;
using swtest::MakeRecord;
using swtest::Scratch;
using swtest::Shipped;
using xls::testing::Oracle;

const char* const kTemplate = "templete/export_en.xls";

TEST(DataExporter, RecordsGoToRowsInArrayOrder) {
  swtest::Library lib;
  ASSERT_NE(lib->DataExporter, nullptr);
  TestRecord records[] = {
      MakeRecord("GLU", "2016A001", "12.50"),  // a value that reads as a number stays text
      MakeRecord("TC", "2016A002", "4.1", "mmol/L", "2016/10/02 09:00:00", "Ward 5", "Plasma"),
      MakeRecord("GLU", "2016A001", "12.50"),  // equal records give equal rows
  };
  std::string out = Scratch("ExportData 1234.xls");
  ASSERT_TRUE(lib->DataExporter(records, 3, Shipped(kTemplate).c_str(), out.c_str()));

  std::string cells;
  ASSERT_EQ(Oracle({"cells", out}, &cells), 0) << cells;
  EXPECT_EQ(cells,
            "Sheet1\t0\t0\tS\tNo.\nSheet1\t0\t1\tS\tSample index\nSheet1\t0\t2\tS\tItem\n"
            "Sheet1\t0\t3\tS\tTesting record\nSheet1\t0\t4\tS\tUnit\nSheet1\t0\t5\tS\tTesting time\n"
            "Sheet1\t0\t6\tS\tSample source\nSheet1\t0\t7\tS\tSample type\n"
            "Sheet1\t1\t0\tN\t1\nSheet1\t1\t1\tS\t2016A001\nSheet1\t1\t2\tS\tGLU\n"
            "Sheet1\t1\t3\tS\t12.50\nSheet1\t1\t4\tS\tmmol/L\nSheet1\t1\t5\tS\t2016/10/01 08:30:00\n"
            "Sheet1\t1\t6\tS\tWard 3\nSheet1\t1\t7\tS\tSerum\n"
            "Sheet1\t2\t0\tN\t2\nSheet1\t2\t1\tS\t2016A002\nSheet1\t2\t2\tS\tTC\n"
            "Sheet1\t2\t3\tS\t4.1\nSheet1\t2\t4\tS\tmmol/L\nSheet1\t2\t5\tS\t2016/10/02 09:00:00\n"
            "Sheet1\t2\t6\tS\tWard 5\nSheet1\t2\t7\tS\tPlasma\n"
            "Sheet1\t3\t0\tN\t3\nSheet1\t3\t1\tS\t2016A001\nSheet1\t3\t2\tS\tGLU\n"
            "Sheet1\t3\t3\tS\t12.50\nSheet1\t3\t4\tS\tmmol/L\nSheet1\t3\t5\tS\t2016/10/01 08:30:00\n"
            "Sheet1\t3\t6\tS\tWard 3\nSheet1\t3\t7\tS\tSerum\n");
  // Text cells centred, the number without a format of its own.
  for (int col = 1; col <= 7; ++col) EXPECT_TRUE(Has(CellJson(out, 2, col), "\"align\": 2")) << col;
  EXPECT_TRUE(Has(CellJson(out, 2, 0), "\"align\": 0"));
  // Everything else of the template: heading formats, column widths, streams.
  std::string report;
  EXPECT_EQ(Oracle({"same", Shipped(kTemplate), out, "--skip", "Sheet1:1:3"}, &report), 0) << report;
  EXPECT_EQ(Oracle({"check", out}, &report), 0) << report;
}

TEST(DataExporter, NoRecordsSavesTheTemplateUnchanged) {
  swtest::Library lib;
  for (int count : {0, -5}) {
    std::string out = Scratch("empty" + std::to_string(count) + ".xls");
    ASSERT_TRUE(lib->DataExporter(nullptr, count, Shipped(kTemplate).c_str(), out.c_str()));
    std::string report;
    EXPECT_EQ(Oracle({"same", Shipped(kTemplate), out}, &report), 0) << report;
    EXPECT_EQ(Oracle({"same", out, Shipped(kTemplate)}, &report), 0) << report;
  }
}

TEST(DataExporter, EmptyFieldsStillGiveAFullRow) {
  swtest::Library lib;
  TestRecord blank = {};
  std::string out = Scratch("blank.xls");
  ASSERT_TRUE(lib->DataExporter(&blank, 1, Shipped(kTemplate).c_str(), out.c_str()));
  EXPECT_TRUE(Has(CellJson(out, 1, 0), R"("kind": "N")"));
  for (int col = 1; col <= 7; ++col) {
    std::string cell = CellJson(out, 1, col);
    EXPECT_TRUE(Has(cell, R"("kind": "S")") && Has(cell, R"("value": "")") && Has(cell, R"("align": 2)"))
        << col << ": " << cell;
  }
}

// A field without its terminating zero is cut at its width instead of running into the next.
TEST(DataExporter, UnterminatedFieldStopsAtItsWidth) {
  swtest::Library lib;
  TestRecord r = MakeRecord("GLU", "", "5.6");
  std::memset(r.SampleNum, 'S', sizeof r.SampleNum);
  std::string out = Scratch("unterminated.xls");
  ASSERT_TRUE(lib->DataExporter(&r, 1, Shipped(kTemplate).c_str(), out.c_str()));
  EXPECT_TRUE(Has(CellJson(out, 1, 1), "\"value\": \"" + std::string(64, 'S') + "\""));
}

// A template saved by another program (LibreOffice here) keeps its other cells, sheets, formats
// and column widths.
TEST(DataExporter, TemplateFromAnotherProgramKeepsItsContent) {
  swtest::Library lib;
  std::string tmpl = xls::testing::Fixture("xlrd/Formate.xls");
  TestRecord records[] = {MakeRecord("GLU", "S1", "5.6"), MakeRecord("UA", "S2", "310", "umol/L")};
  std::string out = Scratch("libreoffice.xls");
  ASSERT_TRUE(lib->DataExporter(records, 2, tmpl.c_str(), out.c_str()));
  std::string report;
  EXPECT_EQ(Oracle({"same", tmpl, out, "--skip", "Blätt1:1:2"}, &report), 0) << report;
  EXPECT_EQ(Oracle({"check", out}, &report), 0) << report;
  EXPECT_TRUE(Has(CellJson(out, 2, 2), "\"value\": \"UA\""));
}

TEST(DataExporter, FailuresWriteNothing) {
  swtest::Library lib;
  TestRecord r = MakeRecord("GLU", "S1", "5.6");
  std::string out = Scratch("never.xls");
  xls::testing::WriteFile(Scratch("notes.xls"), "No.;Item\n1;GLU\n");
  struct Case {
    const char* what;
    std::string tmpl, output;
  } cases[] = {
      {"missing template", Scratch("no-such-template.xls"), out},
      {"template that is not a workbook", Scratch("notes.xls"), out},
      {"output folder that does not exist", Shipped(kTemplate), Scratch("no/such/folder/out.xls")},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(lib->DataExporter(&r, 1, c.tmpl.c_str(), c.output.c_str())) << c.what;
  }
  EXPECT_FALSE(xls::testing::Exists(out));
  EXPECT_FALSE(lib->DataExporter(&r, 1, nullptr, out.c_str()));
  EXPECT_FALSE(lib->DataExporter(nullptr, 1, Shipped(kTemplate).c_str(), out.c_str()));
  EXPECT_FALSE(xls::testing::Exists(out));
}

// 65,535 records fill the sheet; one more cannot be written, and is reported instead of being
// dropped silently.
TEST(DataExporter, AFullSheetFitsAndMoreIsRefused) {
  swtest::Library lib;
  std::vector<TestRecord> records(65536, MakeRecord("GLU", "S", "5.6"));
  std::string out = Scratch("full.xls");
  EXPECT_FALSE(lib->DataExporter(records.data(), 65536, Shipped(kTemplate).c_str(), out.c_str()));
  EXPECT_FALSE(xls::testing::Exists(out));
  ASSERT_TRUE(lib->DataExporter(records.data(), 65535, Shipped(kTemplate).c_str(), out.c_str()));
  std::string report;
  EXPECT_EQ(Oracle({"check", out}, &report), 0) << report;
  EXPECT_TRUE(Has(CellJson(out, 65535, 0), "\"value\": \"65535\""));
  // A file this size needs the compound file's DIFAT; the engine reads it back as well.
  xls::testing::BookPtr book(xls::testing::Load(out));
  ASSERT_NE(book.get(), nullptr);
  EXPECT_EQ(book->getSheet(0)->lastRow(), 65536);
  EXPECT_STREQ(book->getSheet(0)->readStr(65535, 2), "GLU");
}

}  // namespace
