// The utility library's file, compression, version, resource and chooser entries, bound by name.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vorlix/library.h"
#include "tool_test_support.h"
#include "vorlix/tool_table.h"

namespace fs = std::filesystem;

namespace {

using namespace tooltest;

// The lines of a ListDirs result, sorted (enumeration order is the file system's).
std::vector<std::string> Lines(const char* text) {
  // Splits the text on CR LF and sorts the pieces; a null text gives no lines. Sorting makes the
  // comparisons independent of the file system's enumeration order.
  std::vector<std::string> lines;
  std::string all = text != nullptr ? text : "";
  size_t start = 0, end;
  while ((end = all.find("\r\n", start)) != std::string::npos) {
    lines.push_back(all.substr(start, end - start));
    start = end + 2;
  }
  // start reaches the end only when the last piece also ended in CR LF, so a missing final
  // terminator fails here.
  EXPECT_EQ(start, all.size()) << "every line ends in CR LF";
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Only names ending exactly in ".log" are removed, at every depth. "a.LOG" shows the match is
// case-sensitive, and "b.log.bak" shows only the final suffix counts. The return value is the
// number removed: 3.
TEST(ToolFiles, DeleteFilesMatchesTheExtensionExactlyInEveryLevel) {
  std::string root = Scratch("delete");
  std::string outside = Scratch("delete-outside");
  for (const char* name : {"a.log", "a.LOG", "b.log.bak", "sub/c.log", "sub/deeper/d.log", "e.txt"}) {
    WriteFile(root + name, "x");
  }
  WriteFile(outside + "z.log", "x");
  // A link to a folder outside the root; z.log there surviving shows that deleting never follows
  // it.
  fs::create_directory_symlink(outside, root + "link");  // never entered
  EXPECT_EQ(T()->DeleteFiles(root.c_str(), false, ".log"), 3);
  for (const char* kept : {"a.LOG", "b.log.bak", "e.txt"}) EXPECT_TRUE(fs::exists(root + kept)) << kept;
  for (const char* gone : {"a.log", "sub/c.log", "sub/deeper/d.log"}) EXPECT_FALSE(fs::exists(root + gone)) << gone;
  EXPECT_TRUE(fs::exists(outside + "z.log"));

  // Without an extension every entry is attempted, folders included, but folders stay.
  EXPECT_EQ(T()->DeleteFiles(root.c_str(), false, nullptr), 6);  // 3 files, link, 2 folders
  // The 6 are a.LOG, b.log.bak, e.txt, the link, sub and sub/deeper. Folders count as attempted
  // but are not removed.
  EXPECT_TRUE(fs::is_directory(root + "sub/deeper"));
  EXPECT_FALSE(fs::exists(root + "e.txt"));
  // The link itself is removed while its target is left alone.
  EXPECT_FALSE(fs::is_symlink(root + "link"));
  EXPECT_TRUE(fs::exists(outside + "z.log"));
  // A folder that does not exist gives 0 and no error.
  EXPECT_EQ(T()->DeleteFiles((root + "missing/").c_str(), false, nullptr), 0);
}

TEST(ToolFiles, ListDirsListsFilesAndFoldersAndReleasesTheText) {
  std::string root = Scratch("list");
  WriteFile(root + "f1", "x");
  WriteFile(root + "d1/f2", "x");
  WriteFile(root + "d1/d2/f3", "x");
  // A link to d1 appears once as an entry of its own, and nothing is listed beneath it, so it is
  // not descended into.
  fs::create_directory_symlink(root + "d1", root + "loop");
  char* text = nullptr;
  // With both flags set, files and folders are listed at every depth, as full paths.
  T()->ListDirs(root.c_str(), true, true, &text);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(Lines(text), (std::vector<std::string>{root + "d1", root + "d1/d2", root + "d1/d2/f3",
                                                   root + "d1/f2", root + "f1", root + "loop"}));
  // A call made while text still holds a result releases it and sets it to null. This is why each
  // listing below follows a call that is expected to give null.
  T()->ListDirs(nullptr, false, false, &text);  // release
  EXPECT_EQ(text, nullptr);

  T()->ListDirs(root.c_str(), true, false, &text);
  // With only the first flag set, the folders at every depth are listed, each ending in '/'.
  EXPECT_EQ(Lines(text), (std::vector<std::string>{root + "d1/", root + "d1/d2/"}));
  // Text still holds the previous listing, so this call releases it.
  T()->ListDirs(root.c_str(), false, false, &text);
  EXPECT_EQ(text, nullptr);
  T()->ListDirs(root.c_str(), false, true, &text);
  // With only the second flag set, the top level's files and folders are listed, folders without a
  // trailing '/'.
  EXPECT_EQ(Lines(text), (std::vector<std::string>{root + "d1", root + "f1", root + "loop"}));
  T()->ListDirs(root.c_str(), false, true, &text);
  EXPECT_EQ(text, nullptr);

  // A missing folder leaves text null.
  T()->ListDirs((root + "missing/").c_str(), true, true, &text);
  EXPECT_EQ(text, nullptr);
}

TEST(ToolFiles, GetFilesSizeOfFilesOnly) {
  std::string root = Scratch("size");
  WriteFile(root + "f", std::string(1234, 'x'));
  // The size is the file's byte count; a missing file or a folder gives 0.
  EXPECT_EQ(T()->GetFilesSize((root + "f").c_str()), 1234);
  EXPECT_EQ(T()->GetFilesSize((root + "none").c_str()), 0);
  EXPECT_EQ(T()->GetFilesSize(root.c_str()), 0);
  // Opening a FIFO for reading would block until a writer appears, so a size read by opening the
  // file would hang the test.
  ASSERT_EQ(mkfifo((root + "fifo").c_str(), 0600), 0);
  EXPECT_EQ(T()->GetFilesSize((root + "fifo").c_str()), 0);  // returns, does not wait for a writer
}

TEST(ToolCompress, BoundAndRoundTrip) {
  // A null destination asks for the largest output for the given input length: 1000 gives 1013,
  // and 0 gives 13. A negative length gives 0.
  EXPECT_EQ(T()->Compress(nullptr, 0, nullptr, 1000), 1013);
  EXPECT_EQ(T()->Compress(nullptr, 0, nullptr, 0), 13);
  EXPECT_EQ(T()->Compress(nullptr, 0, nullptr, -1), 0);

  std::mt19937 random(7);
  std::string input;
  // Runs of 25 'a' alternate with 25 random letters so the input compresses. The fixed seed 7
  // makes it the same on every run.
  for (int i = 0; i < 100000; ++i) input += (i % 50 < 25) ? 'a' : static_cast<char>('a' + random() % 26);
  const auto* in = reinterpret_cast<const unsigned char*>(input.data());
  const int n = static_cast<int>(input.size());
  // The buffer is sized by the bound query, so a refusal below cannot come from lack of room.
  std::vector<unsigned char> packed(static_cast<size_t>(T()->Compress(nullptr, 0, in, n)));
  int packedLength = T()->Compress(packed.data(), static_cast<int>(packed.size()), in, n);
  ASSERT_GT(packedLength, 0);
  ASSERT_LT(packedLength, n);
  // 0x78 is the usual first byte of a zlib stream using deflate with a 32 KiB window.
  EXPECT_EQ(packed[0], 0x78);  // zlib format

  // A null output still decodes the stream and returns the unpacked length.
  EXPECT_EQ(T()->UnCompress(nullptr, packed.data(), packedLength), n);  // length only
  std::vector<unsigned char> unpacked(static_cast<size_t>(n));
  ASSERT_EQ(T()->UnCompress(unpacked.data(), packed.data(), packedLength), n);
  EXPECT_EQ(std::string(unpacked.begin(), unpacked.end()), input);

  // 10 bytes cannot hold the output, so 0 is returned.
  EXPECT_EQ(T()->Compress(packed.data(), 10, in, n), 0);  // no room
  EXPECT_EQ(T()->UnCompress(unpacked.data(), packed.data(), packedLength / 2), 0);  // truncated
  // Flipping bits in the middle of the stream must fail the decode rather than give wrong bytes.
  packed[packedLength / 2] ^= 0x55;
  EXPECT_EQ(T()->UnCompress(unpacked.data(), packed.data(), packedLength), 0);  // damaged
  EXPECT_EQ(T()->UnCompress(nullptr, nullptr, 0), 0);
}

TEST(ToolVersion, VersionFromTheSharedObjectsName) {
  char text[32];
  EXPECT_EQ(T()->GetFileVersion(FIXTURE_MODULE, text, sizeof(text)), 7);
  EXPECT_STREQ(text, "3.1.4.1");
  // Room 7 leaves no space for the NUL, so the call fails with 0.
  EXPECT_EQ(T()->GetFileVersion(FIXTURE_MODULE, text, 7), 0);  // no room for the NUL

  // zlib's installed file carries its full version in its real name.
  void* zlib = dlopen("libz.so.1", RTLD_NOW | RTLD_NOLOAD);
  if (zlib == nullptr) zlib = dlopen("libz.so.1", RTLD_NOW);
  ASSERT_NE(zlib, nullptr);
  Dl_info info{};
  ASSERT_NE(dladdr(dlsym(zlib, "zlibVersion"), &info), 0);
  std::string real = fs::canonical(info.dli_fname).filename();
  std::string expected = real.substr(real.find(".so.") + 4);
  while (std::count(expected.begin(), expected.end(), '.') < 3) expected += ".0";
  EXPECT_GT(T()->GetFileVersion(info.dli_fname, text, sizeof(text)), 0);
  EXPECT_EQ(std::string(text), expected);
  dlclose(zlib);

  std::string root = Scratch("version");
  // A version-shaped name on a file that is not ELF gives 0, so the name alone does not yield a
  // version.
  WriteFile(root + "libfake.so.1.2", "not an ELF file at all, just text of some length........");
  EXPECT_EQ(T()->GetFileVersion((root + "libfake.so.1.2").c_str(), text, sizeof(text)), 0);
  EXPECT_EQ(T()->GetFileVersion((root + "missing").c_str(), text, sizeof(text)), 0);
  // The program itself is ELF but carries no version.
  EXPECT_EQ(T()->GetFileVersion("/proc/self/exe", text, sizeof(text)), 0);
}

TEST(ToolResources, WritesTheModulesResourceIntoAFile) {
  void* module = dlopen(FIXTURE_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  std::string root = Scratch("resources");

  std::string path = root + "text.bin";
  // A longer file is in place first; the result being exactly 8 bytes shows that the old content
  // does not survive.
  WriteFile(path, std::string(100, 'o'));  // overwritten
  ASSERT_TRUE(T()->LoadFileFromRecources(module, 101, 10, path.c_str(), true));
  // The resource holds NUL and control bytes, so it must be copied byte for byte, not as a C
  // string.
  EXPECT_EQ(ReadFile(path), std::string("hello\0\1\2", 8));

  // A bitmap resource becomes a .bmp file: "BM", the file's size, the pixels' offset.
  auto le32 = [](const std::string& s, size_t at) {
    // Reads a little-endian 32-bit value at the given offset.
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
  };
  struct Case {
    int number;
    uint32_t size;
    uint32_t offset;
  } cases[] = {{102, 14 + 56, 54}, {103, 14 + 52, 62}};
  for (const Case& c : cases) {
    std::string bmp = root + std::to_string(c.number) + ".bmp";
    ASSERT_TRUE(T()->LoadFileFromRecources(module, c.number, 2, bmp.c_str(), false));
    std::string content = ReadFile(bmp);
    ASSERT_EQ(content.size(), c.size);
    EXPECT_EQ(content.substr(0, 2), "BM");
    EXPECT_EQ(le32(content, 2), c.size);
    // The two reserved 16-bit fields of the file header must be zero.
    EXPECT_EQ(le32(content, 6), 0u);
    EXPECT_EQ(le32(content, 10), c.offset);
    EXPECT_EQ(le32(content, 14), 40u);  // the info header follows
  }

  std::string missing = root + "missing.bin";
  // The same number under another type does not match, and a failed load creates no file.
  EXPECT_FALSE(T()->LoadFileFromRecources(module, 101, 2, missing.c_str(), true));  // wrong type
  EXPECT_FALSE(T()->LoadFileFromRecources(module, 999, 10, missing.c_str(), true));
  EXPECT_FALSE(fs::exists(missing));
  // A target in a folder that does not exist fails.
  EXPECT_FALSE(T()->LoadFileFromRecources(module, 101, 10, (root + "no/such/dir").c_str(), true));
  // A module without a table has no resources.
  EXPECT_FALSE(T()->LoadFileFromRecources(vorlix::Tools().library().Handle(), 101, 10, missing.c_str(), true));
  dlclose(module);
}

// Restores an environment variable when it goes out of scope.
class EnvGuard {
 public:
  // Whether the variable was set is kept apart from its value, because set-but-empty and unset are
  // restored differently.
  explicit EnvGuard(const char* name) : name_(name) {
    const char* value = getenv(name);
    had_ = value != nullptr;
    if (had_) value_ = value;
  }
  // Puts back the old value, or unsets the variable if it was unset before.
  ~EnvGuard() {
    if (had_) setenv(name_, value_.c_str(), 1); else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard; every use here passes a string
  // literal.
  const char* name_;
  bool had_ = false;
  std::string value_;
};

TEST(ToolChoosers, WithoutADisplayReturnAtOnceWithNothing) {
  EnvGuard display("DISPLAY"), wayland("WAYLAND_DISPLAY");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  char* result = nullptr;
  auto start = std::chrono::steady_clock::now();
  // Without any display the chooser must report 0 and leave the result null.
  EXPECT_EQ(T()->LoadFile("Open", "All|*.*||", false, &result), 0);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(T()->LoadFolder(nullptr, &result), 0);
  EXPECT_EQ(result, nullptr);
  // Finishing within 5 seconds shows that nothing waited for a dialog.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(ToolChoosers, ShowTheDesktopsChooserAndKeepExistingChoices) {
  // A stand-in "zenity" that records its arguments and prints CHOSEN, or fails when CANCEL is set.
  std::string root = Scratch("chooser");
  std::string bin = root + "bin/";
  // The script writes each argument on its own line to ARGS_FILE. It exits 1 when CANCEL is set;
  // otherwise it prints CHOSEN without adding anything.
  WriteFile(bin + "zenity",
            "#!/bin/sh\n"
            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$ARGS_FILE\"\n"
            "[ -n \"$CANCEL\" ] && exit 1\n"
            "printf '%s' \"$CHOSEN\"\n");
  // owner_all gives the owner read, write and execute, so the script can be run.
  fs::permissions(bin + "zenity", fs::perms::owner_all);
  WriteFile(root + "a.txt", "x");
  WriteFile(root + "b c.txt", "x");
  fs::create_directories(root + "folder");
  EnvGuard path("PATH"), display("DISPLAY"), chosen("CHOSEN"), args("ARGS_FILE"), cancel("CANCEL");
  // The fake's folder comes first in PATH, so it is found before any installed chooser.
  setenv("PATH", (bin.substr(0, bin.size() - 1) + ":/usr/bin:/bin").c_str(), 1);
  // A display is needed at all, as the previous test shows, so one is set even though no server is
  // used.
  setenv("DISPLAY", ":99", 1);
  setenv("ARGS_FILE", (root + "args").c_str(), 1);
  unsetenv("CANCEL");

  char* result = nullptr;
  // The trailing newline mimics a chooser's output; the result must come back without it.
  setenv("CHOSEN", (root + "a.txt\n").c_str(), 1);
  EXPECT_EQ(T()->LoadFile("Pick one", "Text files (*.txt)|*.txt;*.csv|All files (*.*)|*.*||", false,
                         &result),
            static_cast<int>(root.size() + 6));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(std::string(result), root + "a.txt");
  // A call made while the result still holds a choice releases it and sets it to null.
  T()->LoadFile(nullptr, nullptr, false, &result);
  EXPECT_EQ(result, nullptr);
  // Each "name|patterns" pair becomes a --file-filter with its ';'-separated patterns joined by
  // spaces and "*.*" turned into "*". The "||" ends the list.
  EXPECT_EQ(ReadFile(root + "args"),
            "--file-selection\n--title=Pick one\n--file-filter=Text files (*.txt) | *.txt *.csv\n"
            "--file-filter=All files (*.*) | *\n");

  // Multiple choice: every existing path followed by CR LF, a vanished one dropped.
  setenv("CHOSEN", (root + "a.txt\n" + root + "gone.txt\n" + root + "b c.txt\n").c_str(), 1);
  EXPECT_GT(T()->LoadFile("Pick", "*.txt", true, &result), 0);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(std::string(result), root + "a.txt\r\n" + root + "b c.txt\r\n");
  T()->LoadFile(nullptr, nullptr, false, &result);

  setenv("CHOSEN", (root + "folder\n").c_str(), 1);
  // "folder" is 6 characters; with the NUL the return value is root.size() + 7.
  EXPECT_EQ(T()->LoadFolder(nullptr, &result), static_cast<int>(root.size() + 7));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(std::string(result), root + "folder");
  // Releases the folder result the same way as LoadFile does.
  T()->LoadFolder(nullptr, &result);
  EXPECT_EQ(result, nullptr);

  setenv("CANCEL", "1", 1);
  // A cancelled chooser gives 0 and a null result; a null filter is accepted.
  EXPECT_EQ(T()->LoadFile("Pick", nullptr, false, &result), 0);
  EXPECT_EQ(result, nullptr);
}

}  // namespace
