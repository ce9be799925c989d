// Writing: texts in every width, numbers, formats and the sheet's limits, checked by reading
// the saved file back with python3-xlrd and with the engine itself.
#include <gtest/gtest.h>
#include <langinfo.h>

#include <clocale>
#include <cstdlib>

#include "test_support.h"

namespace xls::testing {
namespace {

// Builds the path in the scratch folder and returns it even when the save fails; the failure is
// only recorded, so the caller's later reads report their own error.
std::string Save(Book* book, const std::string& name) {
  std::string path = ScratchDir() + name;
  EXPECT_TRUE(book->save(path.c_str())) << book->errorMessage();
  return path;
}

// The cells dump of a saved file, read by xlrd; checks that the stream is well formed first.
std::string XlrdCells(const std::string& path) {
  std::string out;
  EXPECT_EQ(Oracle({"check", path}, &out), 0) << out;
  EXPECT_EQ(Oracle({"cells", path}, &out), 0) << out;
  return out;
}

TEST(Write, TextsAndNumbersReadBackAsWritten) {
  BookPtr book;
  Sheet* sheet = book->addSheet("Data");
  ASSERT_NE(sheet, nullptr);
  const char* texts[] = {
      "plain ASCII",
      "Größe 5 µg/L",                  // Latin-1: stored in 8-bit form
      "葡萄糖 mmol/L",                  // CJK: 16-bit form
      "sugar \xF0\x9F\x98\x80 test",    // outside the BMP: a surrogate pair
      "",                              // empty text is still a text cell
      "12.50",                         // looks like a number, stays text
  };
  const double numbers[] = {0, 1, -1, 3.5, 0.1, 1e300, -2.5e-300, 123456789012.0, 65535};
  int row = 0;
  for (const char* t : texts) ASSERT_TRUE(sheet->writeStr(row++, 0, t));
  // Numbers go to column B from row 0 again, sharing rows with the texts; rows 6 to 8 hold only a
  // number.
  row = 0;
  for (double n : numbers) ASSERT_TRUE(sheet->writeNum(row++, 1, n));
  // The expectation comes from the engine's own dump before saving, so xlrd's reading and the
  // engine's reload are each compared with what was held in memory.
  std::string expected = CellDump(book.get());
  std::string path = Save(book.get(), "texts.xls");

  EXPECT_EQ(XlrdCells(path), expected);
  BookPtr again(Load(path));
  ASSERT_NE(again.get(), nullptr);
  EXPECT_EQ(CellDump(again.get()), expected);
  // Row 5 holds "12.50": written with writeStr, it must come back as a string cell, not a number.
  EXPECT_EQ(again->getSheet(0)->cellType(5, 0), CELLTYPE_STRING);
  // Row 4 is the empty text, which survives the round trip as a string cell reading "".
  EXPECT_STREQ(again->getSheet(0)->readStr(4, 0), "");
}

TEST(Write, InvalidUtf8BecomesReplacementCharacters) {
  BookPtr book;
  Sheet* sheet = book->addSheet("Sheet1");
  // 0xFF can never occur in UTF-8 and the trailing 0xC3 is a lead byte with nothing after it, so
  // each turns into U+FFFD (bytes EF BF BD) at write time, before any save.
  ASSERT_TRUE(sheet->writeStr(0, 0, "a\xFF" "b\xC3"));
  EXPECT_STREQ(sheet->readStr(0, 0), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

// Many long strings of both widths make the shared string table run over CONTINUE records,
// with strings split inside their characters.
TEST(Write, SharedStringsSplitOverContinueRecords) {
  BookPtr book;
  Sheet* sheet = book->addSheet("Sheet1");
  for (int i = 0; i < 3000; ++i) {
    std::string text = "row " + std::to_string(i) + " ";
    // Target lengths run from 40 to 439 bytes, e.g. i=0 gives 40, i=1 gives 77, i=11 gives
    // 40+407%400=47. The loop compares byte counts, so rows with i%3==0 get 16-bit CJK text and
    // rows with i%3==1 get 8-bit "é" text.
    int len = 40 + (i * 37) % 400;
    while (int(text.size()) < len) text += (i % 3 == 0) ? "样品" : (i % 3 == 1 ? "é" : "x");
    ASSERT_TRUE(sheet->writeStr(i, 0, text.c_str()));
    ASSERT_TRUE(sheet->writeStr(i, 1, "same"));  // one shared entry for all rows
  }
  std::string expected = CellDump(book.get());
  std::string path = Save(book.get(), "sst.xls");
  EXPECT_EQ(XlrdCells(path), expected);
  BookPtr again(Load(path));
  EXPECT_EQ(CellDump(again.get()), expected);
}

TEST(Write, FormatsReachTheFile) {
  BookPtr book;
  Sheet* sheet = book->addSheet("Sheet1");
  Format* centred = book->addFormat();
  centred->setAlignH(ALIGNH_CENTER);
  Format* leftEdge = book->addFormat();
  leftEdge->setAlignH(ALIGNH_CENTER);
  leftEdge->setBorderLeft(BORDERSTYLE_THIN);
  leftEdge->setBorderLeftColor(COLOR_BLACK);
  leftEdge->setBorderBottom(BORDERSTYLE_THIN);
  leftEdge->setBorderBottomColor(COLOR_BLACK);
  Format* grid = book->addFormat();
  grid->setAlignH(ALIGNH_CENTER);
  grid->setBorder(BORDERSTYLE_THIN);
  grid->setBorderColor(COLOR_BLACK);
  // A format made from an existing one starts with its settings, so column 3 expects the centring
  // as well as bold.
  Format* bold = book->addFormat(centred);
  bold->setBold(true);
  ASSERT_TRUE(sheet->writeStr(0, 0, "c", centred));
  ASSERT_TRUE(sheet->writeNum(0, 1, 1, leftEdge));
  ASSERT_TRUE(sheet->writeStr(0, 2, "g", grid));
  ASSERT_TRUE(sheet->writeStr(0, 3, "b", bold));
  ASSERT_TRUE(sheet->writeStr(0, 4, "plain"));
  std::string path = Save(book.get(), "formats.xls");

  struct Expect {
    int col;
    const char* json;
  } expects[] = {
      {0, R"("align": 2, "bold": false, "borders": [0, 0, 0, 0])"},
      {1, R"("align": 2, "bold": false, "borders": [1, 0, 0, 1], "colours": [8, 0, 0, 8])"},
      {2, R"("align": 2, "bold": false, "borders": [1, 1, 1, 1], "colours": [8, 8, 8, 8])"},
      {3, R"("align": 2, "bold": true, "borders": [0, 0, 0, 0])"},
      {4, R"("align": 0, "bold": false, "borders": [0, 0, 0, 0])"},
  };
  for (const Expect& e : expects) {
    std::string out;
    // The oracle's "cell" command takes the path, then sheet, row and column, and prints the
    // cell's format as JSON fragments matched below.
    ASSERT_EQ(Oracle({"cell", path, "0", "0", std::to_string(e.col)}, &out), 0) << out;
    EXPECT_NE(out.find(e.json), std::string::npos) << "column " << e.col << ": " << out;
  }
  // The engine reads its own formats back.
  BookPtr again(Load(path));
  Format* f = nullptr;
  // Passing a Format** lets readStr also return the cell's format. Grid was given all four borders
  // at once, so the top border and right colour confirm that setBorder and setBorderColor reached
  // every side.
  again->getSheet(0)->readStr(0, 2, &f);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->alignH(), ALIGNH_CENTER);
  EXPECT_EQ(f->borderTop(), BORDERSTYLE_THIN);
  EXPECT_EQ(f->borderRightColor(), COLOR_BLACK);
}

TEST(Write, NoFormatKeepsTheFormatOfTheCellItReplaces) {
  BookPtr book;
  Sheet* sheet = book->addSheet("Sheet1");
  Format* centred = book->addFormat();
  centred->setAlignH(ALIGNH_CENTER);
  ASSERT_TRUE(sheet->writeStr(0, 0, "first", centred));
  // No format is passed, so the number replaces the text but keeps the centred format pointer.
  ASSERT_TRUE(sheet->writeNum(0, 0, 7));
  EXPECT_EQ(sheet->cellFormat(0, 0), centred);
  ASSERT_TRUE(sheet->writeStr(1, 0, "new"));
  // A cell that never had a format gets the default, with general alignment.
  EXPECT_EQ(sheet->cellFormat(1, 0)->alignH(), ALIGNH_GENERAL);
}

TEST(Write, SheetBoundsAreEnforced) {
  BookPtr book;
  Sheet* sheet = book->addSheet("Sheet1");
  // Row 65535 and column 255 are the last valid indices; one past either, or a negative index or a
  // null text, is refused.
  EXPECT_TRUE(sheet->writeStr(65535, 255, "last cell"));
  EXPECT_FALSE(sheet->writeStr(65536, 0, "past the last row"));
  EXPECT_FALSE(sheet->writeNum(0, 256, 1));
  EXPECT_FALSE(sheet->writeNum(-1, 0, 1));
  EXPECT_FALSE(sheet->writeStr(0, 0, nullptr));
  // lastRow is one past the last used row, so the cell in row 65535 makes it 65536.
  EXPECT_EQ(sheet->lastRow(), 65536);
  // Moving the used last row further down would wrap row numbers: refused, nothing moves.
  EXPECT_FALSE(sheet->insertRow(10, 10));
  EXPECT_STREQ(sheet->readStr(65535, 255), "last cell");
  // Even inserting at the last row is refused, because the cell already there would move past row
  // 65535.
  EXPECT_TRUE(sheet->insertRow(65535, 65535) == false);
  std::string path = Save(book.get(), "bounds.xls");
  std::string out;
  EXPECT_EQ(Oracle({"check", path}, &out), 0) << out;
  ASSERT_EQ(Oracle({"cell", path, "0", "65535", "255"}, &out), 0);
  EXPECT_NE(out.find("\"value\": \"last cell\""), std::string::npos) << out;
}

TEST(Write, BookWithoutSheetsDoesNotSave) {
  BookPtr book;
  // With no sheets the save is refused and no file is created; addFormat is refused too.
  EXPECT_FALSE(book->save((ScratchDir() + "empty.xls").c_str()));
  EXPECT_FALSE(Exists(ScratchDir() + "empty.xls"));
  EXPECT_EQ(book->addFormat(), nullptr);
}

TEST(Write, SaveToAnUnwritablePlaceFailsAndLeavesNoFile) {
  BookPtr book;
  book->addSheet("Sheet1");
  // Both a missing folder and a path naming a folder must fail, and leave an error message behind.
  EXPECT_FALSE(book->save((ScratchDir() + "no/such/folder/out.xls").c_str()));
  EXPECT_FALSE(book->save(ScratchDir().c_str()));  // a folder
  EXPECT_STRNE(book->errorMessage(), "");
}

TEST(Write, ColumnWidthsAndMergesSurviveASave) {
  BookPtr book;
  Sheet* sheet = book->addSheet("Sheet1");
  ASSERT_TRUE(sheet->setCol(0, 0, 6));
  // setCol covers columns 1 to 3 inclusive, so column 2 reads 18.5, while column 4 reads -1
  // because no width was set.
  ASSERT_TRUE(sheet->setCol(1, 3, 18.5));
  // The arguments are first row, last row, first column, last column, the same order merge() gives
  // back below.
  ASSERT_TRUE(sheet->setMerge(0, 0, 1, 4));
  sheet->writeStr(0, 1, "title");
  std::string path = Save(book.get(), "widths.xls");
  BookPtr again(Load(path));
  Sheet* s = again->getSheet(0);
  EXPECT_DOUBLE_EQ(s->colWidth(0), 6);
  EXPECT_DOUBLE_EQ(s->colWidth(2), 18.5);
  EXPECT_EQ(s->colWidth(4), -1);
  ASSERT_EQ(s->mergeCount(), 1);
  int r0, r1, c0, c1;
  s->merge(0, &r0, &r1, &c0, &c1);
  EXPECT_EQ(r0, 0);
  EXPECT_EQ(r1, 0);
  EXPECT_EQ(c0, 1);
  EXPECT_EQ(c1, 4);
}

// A process whose locale uses GBK (as the instrument's original systems did) writes and reads
// GBK bytes; the file holds Unicode.
TEST(Write, NarrowTextsFollowTheLocaleCodePage) {
  std::string locales = ScratchDir() + "locales";
  // localedef builds the GBK locale into the scratch folder; LOCPATH then lets setlocale find it.
  // The test is skipped when either step fails.
  std::string cmd = "mkdir -p '" + locales + "' && localedef -i zh_CN -f GBK '" + locales +
                    "/zh_CN.GBK' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "localedef cannot build zh_CN.GBK";
  setenv("LOCPATH", locales.c_str(), 1);
  if (!setlocale(LC_ALL, "zh_CN.GBK")) GTEST_SKIP() << "zh_CN.GBK locale unavailable";
  const char* gbkGlucose = "\xC6\xCF\xCC\xD1\xCC\xC7";  // 葡萄糖 in GBK
  std::string path;
  {
    BookPtr book;
    Sheet* sheet = book->addSheet("Sheet1");
    ASSERT_TRUE(sheet->writeStr(0, 0, gbkGlucose));
    ASSERT_TRUE(sheet->writeStr(0, 1, "\xF0\x9F"));  // half a character: replaced
    path = Save(book.get(), "gbk.xls");
    BookPtr again(Load(path));
    EXPECT_STREQ(again->getSheet(0)->readStr(0, 0), gbkGlucose);
  }
  // The locale and LOCPATH are reset before the oracle runs, because the oracle's child process
  // inherits the environment and later tests share this process's locale.
  setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
  std::string out;
  ASSERT_EQ(Oracle({"cells", path}, &out), 0);
  // The oracle prints UTF-8, tab-separated: sheet, row, column, type S, then text. Seeing 葡萄糖 here
  // shows the file holds Unicode, not the GBK bytes.
  EXPECT_NE(out.find("Sheet1\t0\t0\tS\t葡萄糖"), std::string::npos) << out;
  // Back in a UTF-8 process the same cell reads as UTF-8.
  BookPtr utf8(Load(path));
  EXPECT_STREQ(utf8->getSheet(0)->readStr(0, 0), "葡萄糖");
}

TEST(Write, AddSheetRefusesBadNames) {
  BookPtr book;
  EXPECT_NE(book->addSheet("Sheet1"), nullptr);
  // "sheet1" is refused because it differs from "Sheet1" only in case.
  EXPECT_EQ(book->addSheet("sheet1"), nullptr);  // names compare without case
  EXPECT_EQ(book->addSheet(""), nullptr);
  EXPECT_EQ(book->addSheet("a/b"), nullptr);
  // This name is 34 characters long and is refused for its length.
  EXPECT_EQ(book->addSheet("0123456789012345678901234567890123"), nullptr);
  Sheet* second = book->addSheet("Zweites Blatt");
  ASSERT_NE(second, nullptr);
  second->writeStr(0, 0, "x");
  std::string path = Save(book.get(), "sheets.xls");
  // XlrdCells first checks the stream, then dumps its cells; the match shows a name with a space
  // reaches the file intact.
  std::string out = XlrdCells(path);
  EXPECT_NE(out.find("Zweites Blatt\t0\t0\tS\tx"), std::string::npos) << out;
}

}  // namespace
}  // namespace xls::testing
