// Print settings: orientation, fit to pages, margins, header and footer, and the rows repeated on
// every page (the Print_Titles name) are written as BIFF8 records that python3-xlrd and a record
// reader of the oracle's own read back, survive writing into a template that has them, replace
// what a template had, and sit beside the names a workbook already holds.
#include <gtest/gtest.h>

#include "test_support.h"

namespace xls::testing {
namespace {

std::string PageSetup(const std::string& path, int sheet = 0) {
  std::string out;
  EXPECT_EQ(Oracle({"pagesetup", path, std::to_string(sheet)}, &out), 0) << out;
  return out;
}

void Contains(const std::string& json, const std::string& part) {
  EXPECT_NE(json.find(part), std::string::npos) << part << " in " << json;
}

void SetAll(Sheet* sheet) {
  ASSERT_TRUE(sheet->setLandscape(true));
  ASSERT_TRUE(sheet->setPrintFit(1, 0));
  ASSERT_TRUE(sheet->setMarginLeft(0.4));
  ASSERT_TRUE(sheet->setMarginRight(0.4));
  ASSERT_TRUE(sheet->setMarginTop(0.6));
  ASSERT_TRUE(sheet->setMarginBottom(0.7));
  ASSERT_TRUE(sheet->setHeader("&CLab report", 0.25));
  ASSERT_TRUE(sheet->setFooter("Page &P of &N", 0.3));
  ASSERT_TRUE(sheet->setPrintRepeatRows(0, 1));
}

TEST(Print, SettingsAreWrittenAndReadBack) {
  BookPtr book;
  Sheet* first = book->addSheet("First");
  Sheet* second = book->addSheet("Second");
  // Defaults before anything is set.
  EXPECT_FALSE(first->landscape());
  EXPECT_FALSE(first->printFit(nullptr, nullptr));
  EXPECT_DOUBLE_EQ(first->marginLeft(), 0.75);
  EXPECT_DOUBLE_EQ(first->marginTop(), 1.0);
  EXPECT_STREQ(first->footer(), "");
  EXPECT_FALSE(first->printRepeatRows(nullptr, nullptr));

  first->writeStr(0, 0, "heading");
  SetAll(first);
  ASSERT_TRUE(second->setPrintRepeatRows(4, 4));  // a second sheet's own name
  std::string path = ScratchDir() + "print.xls";
  ASSERT_TRUE(book->save(path.c_str())) << book->errorMessage();

  std::string report;
  EXPECT_EQ(Oracle({"check", path}, &report), 0) << report;
  std::string json = PageSetup(path);
  Contains(json, "\"landscape\": true");
  Contains(json, "\"fit\": [1, 0]");
  Contains(json, "\"margins\": [0.4, 0.4, 0.6, 0.7]");
  Contains(json, "\"header\": \"&CLab report\"");
  Contains(json, "\"footer\": \"Page &P of &N\"");
  Contains(json, "\"header_margin\": 0.25");
  Contains(json, "\"footer_margin\": 0.3");
  Contains(json, "\"print_titles\": [0, 1]");
  Contains(json, "\"counts\": [1, 1, 1, 1, 1]");
  Contains(PageSetup(path, 1), "\"print_titles\": [4, 4]");

  BookPtr again(Load(path));
  ASSERT_NE(again.get(), nullptr);
  Sheet* s = again->getSheet(0);
  int wide = -1, tall = -1, r0 = -1, r1 = -1;
  EXPECT_TRUE(s->landscape());
  EXPECT_TRUE(s->printFit(&wide, &tall));
  EXPECT_EQ(wide, 1);
  EXPECT_EQ(tall, 0);
  EXPECT_DOUBLE_EQ(s->marginBottom(), 0.7);
  EXPECT_STREQ(s->header(), "&CLab report");
  EXPECT_STREQ(s->footer(), "Page &P of &N");
  EXPECT_DOUBLE_EQ(s->footerMargin(), 0.3);
  EXPECT_TRUE(s->printRepeatRows(&r0, &r1));
  EXPECT_EQ(r0, 0);
  EXPECT_EQ(r1, 1);
  EXPECT_TRUE(again->getSheet(1)->printRepeatRows(&r0, &r1));
  EXPECT_EQ(r0, 4);
}

// A template with print settings keeps them when cells are written and rows inserted into it,
// and setting them again replaces the records instead of adding more.
TEST(Print, TemplatesKeepAndReplaceTheirSettings) {
  std::string templ = ScratchDir() + "print-template.xls";
  {
    BookPtr book;
    Sheet* sheet = book->addSheet("Sheet1");
    sheet->writeStr(0, 0, "No.");
    SetAll(sheet);
    ASSERT_TRUE(book->save(templ.c_str()));
  }
  std::string filled = ScratchDir() + "print-filled.xls";
  {
    BookPtr book(Load(templ));
    Sheet* sheet = book->getSheet(0);
    for (int r = 1; r < 200; ++r) sheet->writeStr(r, 0, "row");
    ASSERT_TRUE(sheet->insertRow(5, 9));
    ASSERT_TRUE(book->save(filled.c_str()));
  }
  EXPECT_EQ(PageSetup(filled), PageSetup(templ));

  std::string changed = ScratchDir() + "print-changed.xls";
  {
    BookPtr book(Load(filled));
    Sheet* sheet = book->getSheet(0);
    ASSERT_TRUE(sheet->setLandscape(false));
    ASSERT_TRUE(sheet->setFooter("&D", 0.5));
    ASSERT_TRUE(sheet->setPrintRepeatRows(2, 3));
    ASSERT_TRUE(book->save(changed.c_str()));
  }
  std::string json = PageSetup(changed);
  Contains(json, "\"landscape\": false");
  Contains(json, "\"footer\": \"&D\"");
  Contains(json, "\"print_titles\": [2, 3]");
  Contains(json, "\"counts\": [1, 1, 1, 1, 1]");
  Contains(json, "\"names\": 1");
}

// Beside the names of a workbook Excel wrote, a new Print_Titles leaves every name as it was.
TEST(Print, RepeatedRowsJoinTheNamesOfAnExcelWorkbook) {
  std::string path = Fixture("xlrd/namesdemo.xls");
  std::string before = PageSetup(path);
  BookPtr book(Load(path));
  ASSERT_NE(book.get(), nullptr);
  ASSERT_TRUE(book->getSheet(0)->setPrintRepeatRows(0, 0));
  std::string saved = ScratchDir() + "names-print.xls";
  ASSERT_TRUE(book->save(saved.c_str()));
  std::string report;
  EXPECT_EQ(Oracle({"same", path, saved}, &report), 0) << report;
  std::string after = PageSetup(saved);
  Contains(after, "\"print_titles\": [0, 0]");
  auto names = [](const std::string& json) { return std::stoi(json.substr(json.find("\"names\": ") + 9)); };
  EXPECT_EQ(names(after), names(before) + 1);
}

TEST(Print, OutOfRangeSettingsChangeNothing) {
  BookPtr book;
  Sheet* sheet = book->addSheet("Sheet1");
  EXPECT_FALSE(sheet->setPrintFit(-1, 1));
  EXPECT_FALSE(sheet->setMarginLeft(-0.1));
  EXPECT_FALSE(sheet->setMarginTop(0.0 / 0.0));
  EXPECT_FALSE(sheet->setHeader(std::string(256, 'x').c_str()));
  EXPECT_FALSE(sheet->setFooter(nullptr));
  EXPECT_FALSE(sheet->setPrintRepeatRows(3, 2));
  EXPECT_FALSE(sheet->setPrintRepeatRows(0, 65536));
  EXPECT_FALSE(sheet->printFit(nullptr, nullptr));
  EXPECT_DOUBLE_EQ(sheet->marginLeft(), 0.75);
  EXPECT_FALSE(sheet->printRepeatRows(nullptr, nullptr));
}

}  // namespace
}  // namespace xls::testing
