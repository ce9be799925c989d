// The shipped templates print: landscape, one page wide, the heading repeated on every page,
// margins, a page-numbered footer, columns wide enough for their texts and the report's title
// across its table. An export and a report made from them, by the library loaded by name as the
// program loads it, keep those settings.
#include "sheetwork_support.h"

namespace {

using swtest::MakeRecord;
using swtest::Scratch;
using swtest::Shipped;
using xls::testing::Oracle;

std::string PageSetup(const std::string& path) {
  std::string out;
  EXPECT_EQ(Oracle({"pagesetup", path, "0"}, &out), 0) << out;
  return out;
}

void Contains(const std::string& json, const std::string& part) {
  EXPECT_NE(json.find(part), std::string::npos) << part << " in " << json;
}

TEST(ShippedTemplates, CarryAPageSetupAndWidthsThatFitTheirTexts) {
  struct Case {
    const char* file;
    const char* repeated;  // the heading row, zero-based
    int sampleCol, itemCol, timeCol;
  };
  const Case cases[] = {
      {"templete/export_en.xls", "[0, 0]", 1, 2, 5},
      {"inner/report_en.xls", "[5, 5]", -1, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string json = PageSetup(Shipped(c.file));
    Contains(json, "\"landscape\": true");
    Contains(json, "\"fit\": [1, 0]");
    Contains(json, "Page &P of &N");
    Contains(json, std::string("\"print_titles\": ") + c.repeated);
    EXPECT_EQ(json.find("null"), std::string::npos) << json;  // every margin is set

    xls::testing::BookPtr book(xls::testing::Load(Shipped(c.file)));
    ASSERT_NE(book.get(), nullptr);
    xls::Sheet* sheet = book->getSheet(0);
    // Widths in characters of the default font, with room for the cell's padding.
    if (c.sampleCol >= 0) {
      EXPECT_GE(sheet->colWidth(c.sampleCol), 12 + 1);
    }
    EXPECT_GE(sheet->colWidth(c.itemCol), 24 + 1);
    if (c.timeCol >= 0) {
      EXPECT_GE(sheet->colWidth(c.timeCol), 19 + 1);
    }
  }
  // The report's title spans the columns of its table (B to G).
  xls::testing::BookPtr report(xls::testing::Load(Shipped("inner/report_en.xls")));
  int r0, r1, c0, c1;
  ASSERT_TRUE(report->getSheet(0)->merge(0, &r0, &r1, &c0, &c1));
  EXPECT_EQ(r0, 0);
  EXPECT_EQ(c0, 1);
  EXPECT_EQ(c1, 6);
  EXPECT_STREQ(report->getSheet(0)->readStr(5, 6), "Reference");
}

TEST(ShippedTemplates, ExportsAndReportsKeepThePageSetup) {
  swtest::Library lib;
  TestRecord records[] = {MakeRecord("GLU", "2016A0000001", "5.6"), MakeRecord("UA", "S2", "310", "umol/L"),
                          MakeRecord("HDL-C", "S3", "1.2")};
  std::string exported = Scratch("print-export.xls");
  ASSERT_TRUE(lib->DataExporter(records, 3, Shipped("templete/export_en.xls").c_str(), exported.c_str()));
  EXPECT_EQ(PageSetup(exported), PageSetup(Shipped("templete/export_en.xls")));

  std::string report = Scratch("print-report.xls");
  ASSERT_TRUE(lib->CreateReport(records, 3, Shipped("inner/report_en.xls").c_str(), report.c_str(), "Lab ",
                               "Adult reference intervals", Shipped("inner/inner_data.xls").c_str()));
  // The table's rows go in below the repeated heading, which stays where it was.
  EXPECT_EQ(PageSetup(report), PageSetup(Shipped("inner/report_en.xls")));
}

}  // namespace
