// The utility library's path, conversion, splitting and time entries, bound by name.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_folder.h"
#include "vorlix/library.h"
#include "tool_test_support.h"
#include "vorlix/tool_table.h"

namespace {

using namespace tooltest;

TEST(ToolPaths, ProgramFolderAndName) {
  std::string folder = T().FilePathText();
  EXPECT_EQ(folder, vorlix::testing::ScratchFolder());
  EXPECT_EQ(folder.back(), '/');
  // Test programs have no extension: the name is the file name itself.
  EXPECT_EQ(T().FileNameText(), "tool_paths_test");

  char temp[300] = {};
  int n = T()->GetCurrentTempPath(temp, sizeof(temp));
  EXPECT_GT(n, 0);
  EXPECT_EQ(temp[n - 1], '/');
}

TEST(ToolPaths, CopyOutRefusesSmallBuffersAndNull) {
  EXPECT_EQ(T()->GetCurrentFilePath(nullptr, 100), 0);
  char tiny[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(T()->GetCurrentFilePath(tiny, sizeof(tiny)), 0);
  EXPECT_EQ(tiny[0], '\0');
}

TEST(ToolPaths, CreateDirsMakesEveryFolderButNotTheFileName) {
  std::string base = vorlix::testing::ScratchFolder() + "a/b/c/";
  ASSERT_NE(T()->CreateDirs((base + "file.txt").c_str()), 0);
  struct stat st;
  EXPECT_EQ(stat(base.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_NE(stat((base + "file.txt").c_str(), &st), 0);
  // A file in the way of a folder is a failure.
  std::string blocked = vorlix::testing::ScratchFolder() + "a/b/c/plain";
  FILE* f = fopen(blocked.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(T()->CreateDirs((blocked + "/x/").c_str()), 0);
}

TEST(ToolText, ToUtf8FromGb2312GivesThreeBytesPerCharacter) {
  // "中文" in GB2312.
  const std::string gb = "\xD6\xD0\xCE\xC4";
  EXPECT_EQ(T().ToUtf8(gb, "gb2312"), "\xE4\xB8\xAD\xE6\x96\x87");
  // "한" in EUC-KR, under the system's name for it.
  EXPECT_EQ(T().ToUtf8("\xC7\xD1", "eucKR"), "\xED\x95\x9C");
  // Invalid input and unknown charsets fail cleanly.
  EXPECT_EQ(T().ToUtf8("\xFF\xFF", "gb2312"), "");
  EXPECT_EQ(T().ToUtf8("abc", "no-such-charset"), "");
  char out[2];
  EXPECT_FALSE(T()->CodeConvert("utf-8", "utf-8", "abcdef", 6, out, sizeof(out)));
}

struct SplitCase {
  const char* text;
  const char* delimiter;
  bool keepEmptyLast;
  std::vector<std::string> parts;
};

TEST(ToolText, SplitString) {
  const SplitCase cases[] = {
      {"a;;b;", ";", false, {"a", "b"}},
      {"a;;b;", ";", true, {"a", "b", ""}},
      {"plain", ";", false, {"plain"}},
      {"", ";", false, {}},
      {"", ";", true, {""}},
      {"0101::0201::", "::", false, {"0101", "0201"}},
      {"abc", "", false, {}},  // an empty delimiter splits nothing
  };
  for (const SplitCase& c : cases) {
    std::vector<std::string> parts;
    T().SplitText(c.text, c.delimiter, c.keepEmptyLast, parts);
    EXPECT_EQ(parts, c.parts) << "text '" << c.text << "' delimiter '" << c.delimiter << "'";
  }
}

TEST(ToolText, SplitStringCutsPartsToTheirBuffers) {
  char a[4] = {}, b[4] = {};
  char* parts[] = {a, b};
  ASSERT_EQ(T()->SplitString(parts, sizeof(a), 2, "abcdefgh,xy", ",", false), 2);
  EXPECT_STREQ(a, "abc");  // cut, still terminated
  EXPECT_STREQ(b, "xy");
  // A count that does not match copies nothing.
  char c[8] = {};
  char* one[] = {c};
  EXPECT_EQ(T()->SplitString(one, sizeof(c), 1, "x,y", ",", false), 2);
  EXPECT_STREQ(c, "");
}

TEST(ToolTime, HostTimeFormats) {
  std::string t1 = T().HostTimeText(1);
  ASSERT_EQ(t1.size(), 19u);
  EXPECT_EQ(t1[4], '-');
  EXPECT_EQ(t1[13], ':');
  std::string t2 = T().HostTimeText(2);
  EXPECT_EQ(t2.substr(10), " 00:00:00");
  EXPECT_EQ(t2.substr(0, 10), t1.substr(0, 10));
  EXPECT_NE(T().HostTimeText(0).find(t1.substr(0, 4)), std::string::npos);
  EXPECT_EQ(T().HostTimeText(7), "");
}

TEST(ToolTime, ErrorText) {
  EXPECT_EQ(T().ErrorText(ENOENT), strerror(ENOENT));
  EXPECT_FALSE(T().ErrorText(12345).empty());
}

TEST(ToolTable, MissingLibraryLeavesEmptyResults) {
  const vorlix::ToolTable empty(vorlix::kNoLibrary);  // never bound: every entry null
  EXPECT_EQ(empty.FilePathText(), "");
  EXPECT_EQ(empty.ToUtf8("abc", "gb2312"), "");
  std::vector<std::string> parts;
  empty.SplitText("a;b", ";", false, parts);
  EXPECT_TRUE(parts.empty());
}

}  // namespace
