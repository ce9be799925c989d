// Zip archives through the utility library's entries, checked against Python's zipfile module,
// and hostile archives that must not write outside their target folder.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "program_folder.h"
#include "vorlix/library.h"
#include "tool_test_support.h"
#include "vorlix/tool_table.h"

namespace fs = std::filesystem;

namespace {

using namespace tooltest;

// Every regular file below `root`, by relative path, with its content.
std::map<std::string, std::string> Tree(const std::string& root) {
  // Keys are paths relative to root, and only regular files are kept, so folders alone leave no
  // entry.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), root).string()] = ReadFile(entry.path().string());
    }
  }
  return files;
}

// Runs a Python script with the Debian interpreter; its exit status.
int Python(const std::string& script) {
  std::string path = vorlix::ProgramFolder() + "script.py";
  WriteFile(path, script);
  // The status is nonzero when any assert in the script fails.
  return vorlix::testing::RunCommand("/usr/bin/python3 " + path);
}

// A Python statement that writes a zip file at `archive` with entries added by `body`, which
// uses the ZipFile `z`.
std::string MakeZip(const std::string& archive, const std::string& body) {
  // Lines in body must be indented by two spaces, since they form the with block that opens the
  // archive.
  return "import zipfile, stat\n"
         "with zipfile.ZipFile('" + archive + "', 'w', zipfile.ZIP_DEFLATED) as z:\n" + body;
}

TEST(ToolZip, RoundTripReadableByAnIndependentReader) {
  std::string source = Scratch("zip-source");
  std::map<std::string, std::string> files = {
      {"top.txt", "top level\n"},
      {"sub/inner.bin", std::string("\0\1\2\3\xff", 5) + std::string(100000, 'r')},
      {"sub/deeper/empty", ""},
      {"\xe4\xb8\xad.txt", "named in UTF-8"},
  };
  for (const auto& [name, content] : files) WriteFile(source + name, content);
  // Neither new nor folder exists yet, so the call has to create both.
  std::string target = Scratch("zip-target") + "new/folder";  // created by the call
  ASSERT_TRUE(T()->ZipFilePath(source.c_str(), "out.zip", target.c_str()));
  std::string archive = target + "/out.zip";

  // Python sees the same names and contents, and the archive's CRCs check out.
  std::string expectations;
  for (const auto& [name, content] : files) {
    expectations += "assert z.read('" + name + "') == open('" + source + name + "', 'rb').read()\n";
  }
  // testzip returns None only when every entry's CRC matches; exactly 4 names means no entries for
  // folders were stored.
  EXPECT_EQ(Python("import zipfile\n"
                   "z = zipfile.ZipFile('" + archive + "')\n"
                   "assert z.testzip() is None\n"
                   "assert len(z.namelist()) == 4, z.namelist()\n" + expectations),
            0);

  std::string unpacked = Scratch("zip-unpacked");
  ASSERT_TRUE(T()->UnZipFilePath(archive.c_str(), unpacked.c_str()));
  EXPECT_EQ(Tree(unpacked), files);
}

TEST(ToolZip, ArchiveInsideItsOwnSourceIsNotPackedIntoItself) {
  std::string source = Scratch("zip-self");
  WriteFile(source + "a.txt", "a");
  // The archive is written into the folder being packed, so it must not list itself.
  ASSERT_TRUE(T()->ZipFilePath(source.c_str(), "self.zip", source.c_str()));
  EXPECT_EQ(Python("import zipfile\n"
                   "assert zipfile.ZipFile('" + source + "self.zip').namelist() == ['a.txt']\n"),
            0);
}

TEST(ToolZip, FoldersAndEmptyArchivesUnpackAndFailuresAreReported) {
  std::string root = Scratch("zip-misc");
  // The body pass makes an archive with no entries, which still unpacks successfully.
  ASSERT_EQ(Python(MakeZip(root + "empty.zip", "  pass\n")), 0);
  EXPECT_TRUE(T()->UnZipFilePath((root + "empty.zip").c_str(), (root + "out1").c_str()));
  // The doubled escapes give Python 'd\\win.txt', a name with a backslash, which must unpack as
  // d/win.txt; './f.txt' lands at the top level.
  ASSERT_EQ(Python(MakeZip(root + "dirs.zip", "  z.writestr('d/e/', '')\n"
                                              "  z.writestr('d\\\\win.txt', 'w')\n"
                                              "  z.writestr('./f.txt', 'f')\n")),
            0);
  ASSERT_TRUE(T()->UnZipFilePath((root + "dirs.zip").c_str(), (root + "out2").c_str()));
  EXPECT_TRUE(fs::is_directory(root + "out2/d/e"));
  EXPECT_EQ(ReadFile(root + "out2/d/win.txt"), "w");
  EXPECT_EQ(ReadFile(root + "out2/f.txt"), "f");

  EXPECT_FALSE(T()->UnZipFilePath((root + "missing.zip").c_str(), (root + "out3").c_str()));
  WriteFile(root + "junk.zip", "this is not a zip archive");
  EXPECT_FALSE(T()->UnZipFilePath((root + "junk.zip").c_str(), (root + "out3").c_str()));
  EXPECT_FALSE(T()->ZipFilePath((root + "no-such-source").c_str(), "x.zip", root.c_str()));

  // A stored entry whose bytes were damaged fails its CRC check.
  ASSERT_EQ(Python("import zipfile\n"
                   "with zipfile.ZipFile('" + root + "crc.zip', 'w', zipfile.ZIP_STORED) as z:\n"
                   "  z.writestr('data.txt', 'A' * 1000)\n"
                   "b = bytearray(open('" + root + "crc.zip', 'rb').read())\n"
                   "i = b.index(b'AAAA')\n"
                   "b[i + 10] = ord('B')\n"
                   "open('" + root + "crc.zip', 'wb').write(b)\n"),
            0);
  // ZIP_STORED keeps the bytes uncompressed, so changing one byte ten past the first "AAAA"
  // damages the data but not the headers, and only the CRC check catches it.
  EXPECT_FALSE(T()->UnZipFilePath((root + "crc.zip").c_str(), (root + "out4").c_str()));
}

TEST(ToolZip, HostileEntriesAreRefusedAndNothingIsWrittenOutside) {
  std::string root = Scratch("zip-hostile");
  struct Case {
    const char* label;
    std::string body;  // Python lines adding entries to z
  } cases[] = {
      {"parent", "  z.writestr('../escape.txt', 'x')\n"},
      {"nested parent", "  z.writestr('a/../../escape.txt', 'x')\n"},
      {"backslash parent", "  z.writestr('a\\\\..\\\\..\\\\escape.txt', 'x')\n"},
      {"absolute", "  z.writestr('" + root + "escape.txt', 'x')\n"},
      {"symbolic link",
       "  i = zipfile.ZipInfo('link')\n"
       "  i.create_system = 3\n"
       "  i.external_attr = (stat.S_IFLNK | 0o777) << 16\n"
       "  z.writestr(i, '" + root + "')\n"
       "  z.writestr('link/escape.txt', 'x')\n"},
  };
  for (const Case& c : cases) {
    std::string archive = root + "hostile.zip";
    // Safe entries before and after the hostile one are still extracted.
    ASSERT_EQ(Python(MakeZip(archive, "  z.writestr('before.txt', 'b')\n" + c.body +
                                          "  z.writestr('after.txt', 'a')\n")),
              0)
        << c.label;
    std::string target = root + "target/inner";
    // The call as a whole reports failure even though its safe entries were written.
    EXPECT_FALSE(T()->UnZipFilePath(archive.c_str(), target.c_str())) << c.label;
    EXPECT_EQ(ReadFile(target + "/before.txt"), "b") << c.label;
    EXPECT_EQ(ReadFile(target + "/after.txt"), "a") << c.label;
    EXPECT_FALSE(fs::exists(root + "escape.txt")) << c.label;
    EXPECT_FALSE(fs::exists(root + "target/escape.txt")) << c.label;
    EXPECT_FALSE(fs::is_symlink(target + "/link")) << c.label;
    // Each case starts without a target, so a file or link left by one case cannot hide another's
    // result.
    fs::remove_all(root + "target");
  }
}

TEST(ToolZip, LinksAlreadyInTheTargetAreNotFollowed) {
  std::string root = Scratch("zip-links");
  std::string outside = Scratch("zip-links-outside");
  WriteFile(outside + "victim.txt", "keep");
  std::string target = root + "target/";
  fs::create_directories(target);
  // Both links point outside the target; the extractor must not write through either.
  fs::create_directory_symlink(outside, target + "dir");
  fs::create_symlink(outside + "victim.txt", target + "file.txt");

  ASSERT_EQ(Python(MakeZip(root + "through-dir.zip", "  z.writestr('dir/new.txt', 'x')\n")), 0);
  EXPECT_FALSE(T()->UnZipFilePath((root + "through-dir.zip").c_str(), target.c_str()));
  EXPECT_FALSE(fs::exists(outside + "new.txt"));

  // A link where a file goes is replaced by the file; its target stays as it was.
  ASSERT_EQ(Python(MakeZip(root + "over-link.zip", "  z.writestr('file.txt', 'new')\n")), 0);
  // Unlike the folder link, this archive unpacks successfully: the link at file.txt is replaced by
  // a regular file, so victim.txt stays "keep".
  EXPECT_TRUE(T()->UnZipFilePath((root + "over-link.zip").c_str(), target.c_str()));
  EXPECT_FALSE(fs::is_symlink(target + "file.txt"));
  EXPECT_EQ(ReadFile(target + "file.txt"), "new");
  EXPECT_EQ(ReadFile(outside + "victim.txt"), "keep");
}

TEST(ToolZip, UnpackingStopsAtTheSizeBound) {
  std::string root = Scratch("zip-bomb");
  // 8 MB of zeros packs into a few kilobytes.
  ASSERT_EQ(Python(MakeZip(root + "bomb.zip", "  z.writestr('small.txt', 'ok')\n"
                                               "  z.writestr('zeros.bin', bytes(8 << 20))\n")),
            0);
  ASSERT_LT(fs::file_size(root + "bomb.zip"), 100000u);
  // 1000000 bytes is below the 8388608-byte entry, so unpacking must fail and leave no zeros.bin,
  // while small.txt, which comes first, is kept.
  setenv("VORLIX_UNZIP_MAX_BYTES", "1000000", 1);
  EXPECT_FALSE(T()->UnZipFilePath((root + "bomb.zip").c_str(), (root + "out").c_str()));
  EXPECT_FALSE(fs::exists(root + "out/zeros.bin"));
  EXPECT_EQ(ReadFile(root + "out/small.txt"), "ok");

  // Many entries each within the bound still stop when their total passes it.
  std::string many = "  for i in range(20):\n    z.writestr('part%d.bin' % i, bytes(100000))\n";
  ASSERT_EQ(Python(MakeZip(root + "many.zip", many)), 0);
  EXPECT_FALSE(T()->UnZipFilePath((root + "many.zip").c_str(), (root + "out-many").c_str()));
  size_t total = 0;
  for (const auto& entry : fs::directory_iterator(root + "out-many")) total += entry.file_size();
  EXPECT_LE(total, 1000000u);

  // A bound of 100000000 is above 8388608, so the same archive now unpacks in full.
  setenv("VORLIX_UNZIP_MAX_BYTES", "100000000", 1);
  EXPECT_TRUE(T()->UnZipFilePath((root + "bomb.zip").c_str(), (root + "out-allowed").c_str()));
  EXPECT_EQ(fs::file_size(root + "out-allowed/zeros.bin"), 8u << 20);
  unsetenv("VORLIX_UNZIP_MAX_BYTES");
}

}  // namespace
