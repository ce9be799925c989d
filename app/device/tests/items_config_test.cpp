// Reading the device entry of items/items.xml.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hid_test_support.h"
#include "items_config.h"
#include "program_folder.h"

namespace {

using Lists = std::vector<std::vector<std::string>>;

// Writes `xml` as the scratch items file, reads it, and turns the lists into nested vectors so
// they can be compared. The return value of ReadDeviceLists is not checked.
Lists Read(const std::string& xml) {
  std::string path = hidtest::WriteScratchFile("items/items.xml", xml);
  DeviceLists lists;
  ReadDeviceLists(path, &lists);
  return Lists(lists.begin(), lists.end());
}

TEST(ItemsConfig, PathIsInTheProgramFolder) {
  // Under the test support the program folder is the scratch folder, so the items path lies inside
  // it.
  EXPECT_EQ(ItemsFilePath(), vorlix::testing::ScratchFolder() + "items/items.xml");
}

TEST(ItemsConfig, SplittingDropsEmptySegmentsAndKeepsBlanks) {
  struct Case {
    const char* text;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {";A;;B;", {"A", "B"}},
      {"mg;;g", {"mg", "g"}},
      {"A; B ;C", {"A", " B ", "C"}},
      {"", {}},
      {";;;", {}},
      {"single", {"single"}},
  };
  // Empty segments are dropped, but blanks are not trimmed: " B " stays as it is, and an empty or
  // separator-only text gives no entries.
  for (const Case& c : cases) EXPECT_EQ(SplitCodeList(c.text), c.entries) << c.text;
  CodeList three = {"a", "b", "c"};
  // Index 2 is the last entry of three; 3 and 255 lie past the end and give an empty text.
  EXPECT_EQ(LookupCode(three, 2), "c");
  EXPECT_EQ(LookupCode(three, 3), "");
  EXPECT_EQ(LookupCode(three, 255), "");
}

TEST(ItemsConfig, ReadsTheFirstFiveListsOfTheDeviceEntry) {
  // The Other element has a name attribute of "Device" but is skipped, so the entry is found by
  // its element name. The child tag names do not matter: only the first five children count, so L6
  // and the second Device entry are ignored.
  Lists lists = Read(
      "<?xml version=\"1.0\"?>\n<!-- before the root -->\n"
      "<Root>\n"
      "  <Other id=\"0\" name=\"Device\"><a>x</a><b>x</b><c>x</c><d>x</d><e>x</e></Other>\n"
      "  <Device id=\"0\" name=\"Instrument\">\n"
      "    <L1>f0;f1</L1><L2>c0</L2><L3>Serum;;Plasma</L3><L4>mg/L;ng/mL</L4>"
      "<L5>CRP;PCT;IL-6</L5><L6>ignored</L6>\n"
      "  </Device>\n"
      "  <Device><L1>second device entry</L1></Device>\n"
      "</Root>\n");
  EXPECT_EQ(lists, (Lists{{"f0", "f1"}, {"c0"}, {"Serum", "Plasma"}, {"mg/L", "ng/mL"}, {"CRP", "PCT", "IL-6"}}));
}

TEST(ItemsConfig, TextsKeepTheirBlanks) {
  // The same texts the item-name catalogue reads: doubled, leading and trailing blanks stay.
  Lists lists = Read(
      "<R><Device><a>Whole  blood;A;  B</a><b> x </b><c>Serum</c><d>mg/L</d><e>CRP</e></Device></R>");
  EXPECT_EQ(lists, (Lists{{"Whole  blood", "A", "  B"}, {" x "}, {"Serum"}, {"mg/L"}, {"CRP"}}));
}

TEST(ItemsConfig, IncompleteFilesGiveWhatWasRead) {
  struct Case {
    const char* label;
    const char* xml;
    Lists lists;
  };
  // Five empty lists, the result whenever nothing can be read.
  const Lists empty(5);
  const Case cases[] = {
      {"fewer than five lists", "<R><Device><a>A</a><b>B</b></Device></R>", {{"A"}, {"B"}, {}, {}, {}}},
      {"a list without text", "<R><Device><a/><b>B</b><c><!-- c --></c><d>D</d><e>E</e></Device></R>",
       {{}, {"B"}, {}, {"D"}, {"E"}}},
      {"no device entry", "<R><Devices><a>A</a></Devices></R>", empty},
      {"no root", "<?xml version=\"1.0\"?>", empty},
      {"not XML", "Device;A;B", empty},
      {"broken XML", "<R><Device><a>A</a><b>B", empty},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.xml), c.lists) << c.label;
  DeviceLists lists;
  // A file that does not exist also gives the five empty lists.
  ReadDeviceLists(vorlix::testing::ScratchFolder() + "items/missing.xml", &lists);
  EXPECT_EQ(Lists(lists.begin(), lists.end()), empty);
}

TEST(ItemsConfig, ShippedFileHasCodeLists) {
  ASSERT_TRUE(vorlix::testing::CopyFromDist("items/items.xml"));
  DeviceLists lists;
  ReadDeviceLists(ItemsFilePath(), &lists);
  for (const CodeList& list : lists) EXPECT_FALSE(list.empty());
  // The first entry of the Item, SampleType and Unit lists in the shipped file.
  EXPECT_EQ(LookupCode(lists[4], 0), "CRP");
  EXPECT_EQ(LookupCode(lists[2], 0), "Serum");
  EXPECT_EQ(LookupCode(lists[3], 0), "mg/L");
}

}  // namespace
