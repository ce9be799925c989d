// The item-name catalogue through its exported look-up, loaded by name as a program loads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "program_folder.h"
#include "analyte.h"
#include "vorlix/library.h"

namespace {

using LoadAnalyteFn = decltype(&::LoadAnalyte);

// Each entry tests one reading rule: entry 1 fills all five lists, the two entries with id 4 check
// that the first wins and that ";A;;B;" yields only A and B, "07" reads as 7, "x1" has no digits
// and so is id 0, the entry without an id is skipped, and entry 9 has a comment before its text,
// an empty list, and raw byte sequences.
const char kFixture[] =
    "<?xml version=\"1.0\" encoding=\"GBK\"?>\n"
    "<!-- code lists -->\n"
    "<Items>\n"
    "  <Device id=\"1\" name=\"dev\"><a>r1;r2</a><b>x</b><c>Serum;Urine</c><d>mg;;g</d>"
    "<e>ALT;AST;GLU</e></Device>\n"
    "  <Entry id=\"4\" name=\"first\"><a>one</a><b/><c/><d/><e>;A;;B;</e><f>sixth</f></Entry>\n"
    "  <Entry id=\"4\" name=\"second\"><a>other</a><b/><c/><d/><e>Z</e></Entry>\n"
    "  <Entry id=\"07\" name=\"padded\"><a>seven</a></Entry>\n"
    "  <Entry id=\"x1\" name=\"letters\"><a>zero</a><b> spaced ; out </b></Entry>\n"
    "  <Entry name=\"no id\"><a>lost</a></Entry>\n"
    "  <Entry id=\"9\"><a><!-- note -->hidden</a><b></b><c>\xb0\xb1\xc6\xac;\xe8\xa1\x80\xe7\xb3\x96"
    "</c></Entry>\n"
    "</Items>\n";

// Each Catalogue binds the library anew, and the library reads items.xml while it loads, so a test
// must write the file before constructing one.
class Catalogue {
 public:
  bool Loaded() const { return library_->LoadAnalyte != nullptr; }

  // Looks an entry up and releases the text; "<null>" when the look-up gave nothing.
  std::string Text(int id, int kind, int index) const {
    // The pointer starts null, which makes the first call a look-up rather than a release.
    char* text = nullptr;
    EXPECT_EQ(load_(id, kind, index, &text), 0);
    if (text == nullptr) return "<null>";
    std::string copy(text);
    // A release ignores the other arguments, so zeros do; the same variable must be passed so the
    // library can free the text and null it.
    EXPECT_EQ(load_(0, 0, 0, &text), 0);
    EXPECT_EQ(text, nullptr);
    return copy;
  }
  LoadAnalyteFn fn() const { return load_; }

 private:
  vorlix::Binding<AnalyteEntries> library_;
  // Members are initialised in declaration order, so library_ is bound before load_ copies its
  // entry; swapping the two declarations would copy from an unbound table.
  const LoadAnalyteFn load_ = library_->LoadAnalyte;
};

void WriteItems(const std::string& content) {
  std::filesystem::create_directories(vorlix::ProgramFolder() + "items");
  // Binary mode writes the fixture's bytes unchanged, which the byte-for-byte cases rely on.
  std::ofstream(vorlix::ProgramFolder() + "items/items.xml", std::ios::binary) << content;
}

TEST(AnalyteTest, LooksUpEntriesOfTheFixture) {
  WriteItems(kFixture);
  Catalogue catalogue;
  ASSERT_TRUE(catalogue.Loaded());
  struct Case {
    int id, kind, index;
    std::string expected;
  } cases[] = {
      {1, 5, 2, "GLU"},               // third item of list 5
      {1, 5, 3, "<null>"},            // index at the end
      {1, 5, -1, "<null>"},
      {1, 4, 1, "g"},                 // empty segments are dropped
      {1, 3, 0, "Serum"},
      {1, 1, 1, "r2"},
      {4, 1, 0, "one"},               // the first element with id 4 wins
      {4, 5, 0, "A"},
      {4, 5, 1, "B"},
      {4, 5, 2, "<null>"},
      {7, 1, 0, "seven"},             // id 07
      {0, 1, 0, "zero"},              // id x1
      {0, 2, 0, " spaced "},          // blanks stay
      {0, 2, 1, " out "},
      {7, 2, 0, "<null>"},            // fewer than five lists
      {9, 1, 0, "<null>"},            // list text that is not the first child
      {9, 2, 0, "<null>"},            // empty list element
      {9, 3, 0, "\xb0\xb1\xc6\xac"},  // GBK bytes, byte for byte
      {9, 3, 1, "\xe8\xa1\x80\xe7\xb3\x96"},  // UTF-8 bytes
      {5, 1, 0, "<null>"},            // no such id
      {1, 6, 0, "<null>"},            // kind beyond the five lists
  };
  for (const Case& c : cases) {
    // The streamed id, kind and index name the failing case, since the loop otherwise reports only
    // the line.
    EXPECT_EQ(catalogue.Text(c.id, c.kind, c.index), c.expected)
        << "id " << c.id << " kind " << c.kind << " index " << c.index;
  }
  for (int id : {0, 1, 4, 7, 9}) {
    // Kind 0 must give nothing whatever the id or index, including ids that exist.
    for (int index = 0; index < 4; ++index) EXPECT_EQ(catalogue.Text(id, 0, index), "<null>");
  }
}

TEST(AnalyteTest, ReleaseIgnoresItsOtherArgumentsAndNullTextIsHarmless) {
  WriteItems(kFixture);
  Catalogue catalogue;
  ASSERT_TRUE(catalogue.Loaded());
  char* text = nullptr;
  catalogue.fn()(1, 5, 0, &text);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "ALT");
  // Any id, kind and index are accepted once the pointer is non-null: the call only frees and
  // nulls.
  EXPECT_EQ(catalogue.fn()(123, -7, 99, &text), 0);  // release, whatever the other arguments
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(catalogue.fn()(1, 5, 0, nullptr), 0);
}

TEST(AnalyteTest, ReadsTheFileOnceAtLoad) {
  WriteItems(kFixture);
  {
    Catalogue catalogue;
    ASSERT_TRUE(catalogue.Loaded());
    // Rewriting the file after the load must not change this Catalogue, which still answers "r1"
    // from the fixture.
    WriteItems("<Items><E id=\"1\"><a>changed</a></E></Items>");
    EXPECT_EQ(catalogue.Text(1, 1, 0), "r1");
  }
  // A Catalogue made after the first is gone loads the library again and reads the rewritten file.
  Catalogue reloaded;  // a new load sees the new file
  EXPECT_EQ(reloaded.Text(1, 1, 0), "changed");
}

TEST(AnalyteTest, MissingOrBrokenFileGivesAnEmptyCatalogue) {
  // These contents are empty, not XML, cut off mid-element, and a root without entries; every case
  // must load and answer nothing for id 1.
  for (const char* content : {"", "not xml at all", "<Items><E id=\"1\"><a>cut", "<Items/>"}) {
    WriteItems(content);
    Catalogue catalogue;
    ASSERT_TRUE(catalogue.Loaded()) << content;
    EXPECT_EQ(catalogue.Text(1, 1, 0), "<null>") << content;
  }
  // With the file removed, the check for a regular file fails before any parsing.
  std::filesystem::remove(vorlix::ProgramFolder() + "items/items.xml");
  Catalogue catalogue;
  ASSERT_TRUE(catalogue.Loaded());
  EXPECT_EQ(catalogue.Text(1, 5, 0), "<null>");
}

TEST(AnalyteTest, ConcurrentLookupsSeeTheSameCatalogue) {
  WriteItems(kFixture);
  Catalogue catalogue;
  ASSERT_TRUE(catalogue.Loaded());
  LoadAnalyteFn load = catalogue.fn();
  std::vector<std::thread> threads;
  // Each thread counts into its own slot, so the counters need no lock.
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        char* text = nullptr;
        // i % 3 cycles through indexes 0, 1 and 2, which must give ALT, AST and GLU.
        load(1, 5, i % 3, &text);
        static const char* kNames[] = {"ALT", "AST", "GLU"};
        if (text == nullptr || std::string(text) != kNames[i % 3]) ++wrong[t];
        // Each text is released before the next look-up, so none of the 8000 copies is leaked.
        load(0, 0, 0, &text);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[t], 0);
}

TEST(AnalyteTest, WithoutTheUtilityLibraryLoadingStillSucceeds) {
  WriteItems(kFixture);
  vorlix::testing::RemoveLibrary("tool");
  {
    Catalogue catalogue;
    ASSERT_TRUE(catalogue.Loaded());
    EXPECT_EQ(catalogue.Text(1, 5, 0), "<null>");  // no program folder, no splitting
  }
  // Linking the utility library back into bin lets the next load find it, and the lists are then
  // split again.
  std::filesystem::create_symlink(vorlix::testing::DistFolder() + "bin/libtool.so",
                                  vorlix::ProgramFolder() + "bin/libtool.so");
  Catalogue restored;
  EXPECT_EQ(restored.Text(1, 5, 0), "ALT");
}

}  // namespace
