// The spreadsheet library without the utility library and the record store: reports are still
// written (with an empty date and empty reference texts) and imports still count their rows.
#include "sheetwork_support.h"

namespace {

using swtest::CellJson;
using swtest::Has;
using swtest::MakeRecord;
using swtest::Scratch;
using swtest::Shipped;

class WithoutLibraries : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vorlix::testing::RemoveLibrary("tool");
    vorlix::testing::RemoveLibrary("Recstore");
  }
};

TEST_F(WithoutLibraries, ReportHasEmptyDateAndReferences) {
  swtest::Library lib;
  TestRecord r = MakeRecord("GLU", "S1", "5.6");
  std::string out = Scratch("report.xls");
  ASSERT_TRUE(lib->CreateReport(&r, 1, Shipped("inner/report_en.xls").c_str(), out.c_str(), "T ",
                               "Adult reference intervals", Shipped("inner/inner_data.xls").c_str()));
  EXPECT_TRUE(Has(CellJson(out, 3, 3), R"("value": "")"));
  EXPECT_TRUE(Has(CellJson(out, 6, 6), R"("value": "")"));
  EXPECT_TRUE(Has(CellJson(out, 6, 5), R"("value": "Glucose: plasma glucose, fasting sample")"));
}

TEST_F(WithoutLibraries, ImportCountsRowsItCannotStore) {
  swtest::Library lib;
  TestRecord records[] = {MakeRecord("GLU", "S1", "5.6"), MakeRecord("TC", "S2", "4.0")};
  std::string path = Scratch("exported.xls");
  ASSERT_TRUE(lib->DataExporter(records, 2, Shipped("templete/export_en.xls").c_str(), path.c_str()));
  EXPECT_EQ(lib->ImportData(path.c_str()), 2);
}

}  // namespace
