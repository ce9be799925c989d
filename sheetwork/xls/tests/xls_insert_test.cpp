// Inserting rows moves everything below the insertion point: cells, row heights, merged ranges
// and the rows formulas refer to; checked with python3-xlrd.
#include <gtest/gtest.h>

#include <sstream>

#include "test_support.h"

namespace xls::testing {
namespace {

std::vector<int> FormulaRows(const std::string& path, int row, int col) {
  std::string out;
  EXPECT_EQ(Oracle({"formula-rows", path, "0", std::to_string(row), std::to_string(col)}, &out), 0)
      << out;
  std::vector<int> rows;
  std::istringstream in(out);
  int r;
  while (in >> r) rows.push_back(r);
  return rows;
}

// An xlwt-written sheet: texts in A1:A10, B7:C8 merged, row 9 high, A12 =SUM(A7:A10), A13 =A7.
TEST(InsertRow, MovesCellsHeightsMergesAndFormulaReferences) {
  std::string original = ScratchDir() + "shift-original.xls";
  ASSERT_EQ(Oracle({"write-shift-fixture", original}), 0);
  BookPtr book(Load(original));
  ASSERT_NE(book.get(), nullptr);
  Sheet* sheet = book->getSheet(0);
  ASSERT_TRUE(sheet->insertRow(6, 8));
  EXPECT_EQ(sheet->readStr(6, 0), nullptr);
  EXPECT_STREQ(sheet->readStr(9, 0), "r6");
  EXPECT_STREQ(sheet->readStr(5, 0), "r5");
  std::string moved = ScratchDir() + "shift-moved.xls";
  ASSERT_TRUE(book->save(moved.c_str()));

  std::string out;
  EXPECT_EQ(Oracle({"check", moved}, &out), 0) << out;
  // Rows 0-5 stay, rows 6 and below sit three rows lower, with formats, heights and merges.
  EXPECT_EQ(Oracle({"same", original, moved, "--moved", "Sheet1:6:3"}, &out), 0) << out;
  EXPECT_EQ(FormulaRows(original, 11, 0), (std::vector<int>{6, 9}));
  EXPECT_EQ(FormulaRows(moved, 14, 0), (std::vector<int>{9, 12}));
  EXPECT_EQ(FormulaRows(moved, 15, 0), (std::vector<int>{9}));
}

TEST(InsertRow, RangeAcrossTheInsertionPointGrows) {
  BookPtr book;
  Sheet* sheet = book->addSheet("Sheet1");
  ASSERT_TRUE(sheet->setMerge(4, 7, 0, 1));   // across row 6
  ASSERT_TRUE(sheet->setMerge(2, 3, 0, 0));   // above: stays
  ASSERT_TRUE(sheet->setMerge(6, 6, 2, 3));   // at the point: moves
  ASSERT_TRUE(sheet->insertRow(6, 7));
  int r0, r1;
  sheet->merge(0, &r0, &r1, nullptr, nullptr);
  EXPECT_EQ(r0, 4);
  EXPECT_EQ(r1, 9);
  sheet->merge(1, &r0, &r1, nullptr, nullptr);
  EXPECT_EQ(r0, 2);
  EXPECT_EQ(r1, 3);
  sheet->merge(2, &r0, &r1, nullptr, nullptr);
  EXPECT_EQ(r0, 8);
  EXPECT_EQ(r1, 8);
}

TEST(InsertRow, ExcelTemplateShiftsLikeXlrdExpects) {
  std::string original = Fixture("poi/ForShifting.xls");
  BookPtr book(Load(original));
  ASSERT_NE(book.get(), nullptr);
  ASSERT_TRUE(book->getSheet(0)->insertRow(3, 7));
  std::string moved = ScratchDir() + "forshifting.xls";
  ASSERT_TRUE(book->save(moved.c_str()));
  std::string out;
  EXPECT_EQ(Oracle({"check", moved}, &out), 0) << out;
  EXPECT_EQ(Oracle({"same", original, moved, "--moved", "Sheet1:3:5"}, &out), 0) << out;
}

TEST(InsertRow, InvalidRangesChangeNothing) {
  BookPtr book;
  Sheet* sheet = book->addSheet("Sheet1");
  sheet->writeStr(3, 0, "x");
  EXPECT_FALSE(sheet->insertRow(5, 4));
  EXPECT_FALSE(sheet->insertRow(-1, 2));
  EXPECT_FALSE(sheet->insertRow(0, 65536));
  EXPECT_STREQ(sheet->readStr(3, 0), "x");
  // Inserting below the last used row moves nothing and succeeds.
  EXPECT_TRUE(sheet->insertRow(10, 20));
  EXPECT_STREQ(sheet->readStr(3, 0), "x");
  EXPECT_EQ(sheet->lastRow(), 4);
}

}  // namespace
}  // namespace xls::testing
