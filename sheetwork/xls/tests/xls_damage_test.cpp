// Damaged, truncated, encrypted and hostile inputs give a clean refusal (or a workbook that can
// be used and saved), never a crash, a hang or an allocation the input does not justify. Run
// under AddressSanitizer by the project's test command.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstring>

#include "biff.h"
#include "container.h"
#include "test_support.h"
#include "xls_input.h"

namespace xls::testing {
namespace {

using biff::Put16;
using biff::Put32;

// The workbook stream of a fixture, and a function to put a changed one back into a copy of
// its compound file.
struct Parts {
  OleEntry root;
  std::vector<uint8_t> workbook;
};

Parts Split(const std::string& fixture) {
  std::string bytes = ReadFile(Fixture(fixture));
  Parts p;
  std::string error;
  EXPECT_TRUE(ReadCompoundFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                               &p.root, &error))
      << error;
  for (auto& c : p.root.children) {
    if (c->name == "Workbook") p.workbook = c->data;
  }
  return p;
}

std::vector<uint8_t> Join(const Parts& p, const std::vector<uint8_t>& workbook) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(WriteCompoundFile(p.root, workbook, &out, &error)) << error;
  return out;
}

std::string LoadError(const std::vector<uint8_t>& bytes) {
  BookPtr book;
  if (book->loadRaw(bytes.data(), bytes.size())) return "";
  EXPECT_EQ(book->sheetCount(), 0);
  return book->errorMessage();
}

void Record(std::vector<uint8_t>* out, uint16_t type, std::vector<uint8_t> data) {
  uint8_t h[4];
  Put16(h, type);
  Put16(h + 2, uint32_t(data.size()));
  out->insert(out->end(), h, h + 4);
  out->insert(out->end(), data.begin(), data.end());
}

TEST(Damage, EncryptedWorkbookIsRefused) {
  Parts p = Split("poi/SimpleMultiCell.xls");
  ASSERT_FALSE(p.workbook.empty());
  // FILEPASS right after the globals' BOF, as an encrypting writer puts it (RC4, version 1).
  size_t bofEnd = 4 + biff::Get16(&p.workbook[2]);
  std::vector<uint8_t> stream(p.workbook.begin(), p.workbook.begin() + bofEnd);
  std::vector<uint8_t> filepass = {1, 0, 1, 0, 1, 0};
  filepass.resize(54, 0x5A);
  Record(&stream, biff::kFilePass, filepass);
  stream.insert(stream.end(), p.workbook.begin() + bofEnd, p.workbook.end());
  EXPECT_NE(LoadError(Join(p, stream)).find("encrypted"), std::string::npos);
}

TEST(Damage, StreamsThatAreNotWorkbooksAreRefused) {
  Parts p = Split("poi/SimpleMultiCell.xls");
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    const char* why;
  };
  std::vector<uint8_t> biff5;
  Record(&biff5, biff::kBof, {0x00, 0x05, 0x05, 0x00, 0, 0, 0, 0});
  std::vector<uint8_t> noEof;
  Record(&noEof, biff::kBof, {0x00, 0x06, 0x05, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  std::vector<uint8_t> overrun = noEof;
  Record(&overrun, biff::kXf, std::vector<uint8_t>(20));
  overrun.resize(overrun.size() - 5);  // the last record claims more than is there
  std::vector<uint8_t> badSheet = noEof;
  Record(&badSheet, biff::kXf, std::vector<uint8_t>(20));
  Record(&badSheet, biff::kBoundSheet, {0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 'S'});  // far past the end
  Record(&badSheet, biff::kEof, {});
  Case cases[] = {
      {"empty", {}, "BOF"},
      {"BIFF5 globals", biff5, "BIFF5"},
      {"no EOF", noEof, "EOF"},
      {"record past the end", overrun, "past the end"},
      {"sheet outside the stream", badSheet, "outside"},
  };
  for (const Case& c : cases) {
    std::string why = LoadError(Join(p, c.stream));
    EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
  }
}

// A string table that claims far more strings than its bytes hold is read as far as it goes,
// without reserving room for the claim.
TEST(Damage, OverstatedCountsCostNothing) {
  BookPtr book;
  book->addSheet("Sheet1")->writeStr(0, 0, "only");
  const char* data;
  size_t size;
  ASSERT_TRUE(book->saveRaw(&data, &size));
  Parts p;
  std::string error;
  ASSERT_TRUE(ReadCompoundFile(reinterpret_cast<const uint8_t*>(data), size, &p.root, &error));
  for (auto& c : p.root.children) {
    if (c->name == "Workbook") p.workbook = c->data;
  }
  std::vector<uint8_t> stream = p.workbook;
  biff::RecordReader reader(stream.data(), stream.size());
  biff::RecordView r;
  while (reader.Next(&r)) {
    if (r.type == biff::kSst) Put32(&stream[r.offset + 8], 0x7FFFFFFF);  // cstUnique
  }
  BookPtr hostile;
  std::vector<uint8_t> file = Join(p, stream);
  ASSERT_TRUE(hostile->loadRaw(file.data(), file.size())) << hostile->errorMessage();
  EXPECT_STREQ(hostile->getSheet(0)->readStr(0, 0), "only");
}

// Every prefix length in a coarse grid, and byte changes all over the workbook stream: each
// input loads or not, and whatever loads can be used and saved (the fuzz target's checks).
TEST(Damage, TruncatedAndMangledFilesFailCleanly) {
  for (const char* name : {"poi/SimpleWithStyling.xls", "xlrd/Formate.xls", "xlrd/picture_in_cell.xls"}) {
    std::string bytes = ReadFile(Fixture(name));
    for (size_t len = 0; len < bytes.size(); len += 1 + bytes.size() / 61) {
      fuzz::ExerciseReader(reinterpret_cast<const uint8_t*>(bytes.data()), len);
    }
    Parts p = Split(name);
    uint32_t seed = 12345;
    for (int round = 0; round < 200; ++round) {
      std::vector<uint8_t> stream = p.workbook;
      for (int k = 0; k < 4; ++k) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        stream[seed % stream.size()] ^= uint8_t(1u << (seed >> 29));
      }
      std::vector<uint8_t> file = Join(p, stream);
      fuzz::ExerciseReader(file.data(), file.size());
    }
  }
}

// Inputs the fuzzers once found, kept so the fixes stay fixed: "stream-*" inputs are workbook
// streams (the record parser's fuzzer), "legacy-*" ones BIFF2-BIFF7 streams (the older versions'
// fuzzer), the others whole files.
TEST(Damage, FuzzerFindingsStayFixed) {
  std::string dir = std::string(XLS_TEST_DIR) + "/../../fuzz/regressions/";
  DIR* d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr) << dir;
  int replayed = 0;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name[0] == '.' || name == "README.md") continue;
    std::string bytes = ReadFile(dir + name);
    SCOPED_TRACE(name);
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (name.rfind("stream-", 0) == 0) {
      fuzz::ExerciseStream(data, bytes.size());
    } else if (name.rfind("legacy-", 0) == 0) {
      fuzz::ExerciseLegacy(data, bytes.size());
    } else {
      fuzz::ExerciseReader(data, bytes.size());
    }
    ++replayed;
  }
  closedir(d);
  RecordProperty("replayed", replayed);
}

TEST(Damage, MissingAndOddPathsFailCleanly) {
  std::string error;
  EXPECT_EQ(Load(ScratchDir() + "does-not-exist.xls", &error), nullptr);
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
  EXPECT_EQ(Load(ScratchDir(), &error), nullptr);  // a folder
  WriteFile(ScratchDir() + "text.xls", "No.,Item\n1,GLU\n");
  EXPECT_EQ(Load(ScratchDir() + "text.xls", &error), nullptr);
  EXPECT_NE(error.find("not an OLE2"), std::string::npos) << error;
  BookPtr book;
  EXPECT_FALSE(book->load(nullptr));
  EXPECT_FALSE(book->loadRaw(nullptr, 0));
}

}  // namespace
}  // namespace xls::testing
