// The per-user configuration store through ReadConfig and SetConfig, bound by name.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// Points the store at a fresh folder of the scratch program folder for one test.
class ConfigTest : public ::testing::Test {
 protected:
  // Each test gets its own folder, named after the test, under the program folder. Leftovers from
  // an earlier run are removed, so every test starts from an empty store. XDG_CONFIG_HOME is
  // overwritten so the library writes its store beneath this folder.
  void SetUp() override {
    home_ = vorlix::ProgramFolder() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    fs::remove_all(home_);
    fs::create_directories(home_);
    setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
  }
  // The store's folder as the tests expect it: XDG_CONFIG_HOME followed by "vorlix/".
  std::string StoreFolder() const { return home_ + "vorlix/"; }
  // Fills the buffer with 'x' before the read, so a read that writes nothing comes back as a run
  // of 'x' rather than passing for an empty text. strnlen stops at the first NUL and never reads
  // past room bytes, so an unterminated buffer still gives a bounded string.
  std::string Read(const char* key, const char* name, size_t room = 4096) const {
    std::vector<char> out(room, 'x');
    T()->ReadConfig(key, name, out.data(), static_cast<int>(out.size()));
    return std::string(out.data(), strnlen(out.data(), out.size()));
  }
  // Temporary files left beside the store.
  int Temporaries() const {
    // Counts the entries whose file name starts with "config-store.ini.tmp."; rfind(prefix, 0) ==
    // 0 is a starts-with test. A count above zero after a writer ends means it stopped between
    // creating its temporary file and finishing with it.
    int count = 0;
    for (const auto& entry : fs::directory_iterator(StoreFolder())) {
      if (entry.path().filename().string().rfind("config-store.ini.tmp.", 0) == 0) ++count;
    }
    return count;
  }

  std::string home_;
};

// The cases cover an empty value, line breaks, the characters '=', '[', ']', '%' and '#', bytes
// above 0x7F and an empty name. Each must come back byte for byte.
TEST_F(ConfigTest, ValuesRoundTripWhateverTheirBytes) {
  const char* key = "Software\\Vorlix\\Settings";
  struct Case {
    const char* name;
    std::string value;
  } cases[] = {
      {"Plain", "value"},
      {"Empty", ""},
      {"Line breaks", "one\ntwo\r\nthree"},
      {"Syntax=[x]", "a=b [c] %41 #d"},
      {"GBK", "\xd6\xd0\xce\xc4"},
      {"", "the default value"},
  };
  // Every value is written before any is read, so each later write must keep the values of the
  // earlier ones.
  for (const Case& c : cases) ASSERT_TRUE(T()->SetConfig(key, c.name, c.value.c_str())) << c.name;
  for (const Case& c : cases) EXPECT_EQ(Read(key, c.name), c.value) << c.name;
  // The default value is the one stored under the empty name in the cases above.
  EXPECT_EQ(Read(key, nullptr), "the default value");  // a null name is the default value
  EXPECT_TRUE(fs::exists(StoreFolder() + "config-store.ini"));

  // Key paths and names ignore case; '/' and repeated separators are the same key.
  EXPECT_EQ(Read("software/VORLIX//settings\\", "plain"), "value");
  // A name that differs only in case replaces the existing value instead of adding a second one.
  ASSERT_TRUE(T()->SetConfig(key, "PLAIN", "replaced"));
  EXPECT_EQ(Read(key, "Plain"), "replaced");
}

TEST_F(ConfigTest, MissingValuesAndSmallBuffersGiveEmptyTexts) {
  ASSERT_TRUE(T()->SetConfig("Software\\Vorlix", "Long", "0123456789"));
  EXPECT_EQ(Read("Software\\Vorlix", "Other"), "");
  EXPECT_EQ(Read("Software\\Nothing", "Long"), "");
  EXPECT_EQ(Read(nullptr, "Long"), "");
  char small[8];
  memset(small, '#', sizeof(small));
  // Room 4 is too small for "0123456789" plus its NUL. Only small[0] becomes NUL, and the '#' fill
  // shows that bytes 4 to 7 stay untouched.
  T()->ReadConfig("Software\\Vorlix", "Long", small, 4);  // refused, not cut or overflowed
  EXPECT_EQ(small[0], '\0');
  EXPECT_EQ(std::string(small + 4, 4), "####");
  // A null buffer must just return; the test only shows that the call does not crash.
  T()->ReadConfig("Software\\Vorlix", "Long", nullptr, 100);

  // A value is read through 260 bytes: 259 characters are read, a longer value is refused.
  ASSERT_TRUE(T()->SetConfig("Software\\Vorlix", "Limit", std::string(259, 'x').c_str()));
  // 259 characters plus the NUL fill exactly 260 bytes; one more character and the read gives an
  // empty text.
  EXPECT_EQ(Read("Software\\Vorlix", "Limit"), std::string(259, 'x'));
  ASSERT_TRUE(T()->SetConfig("Software\\Vorlix", "Over", std::string(260, 'x').c_str()));
  EXPECT_EQ(Read("Software\\Vorlix", "Over"), "");

  // A null value only creates the key; a null key path is refused.
  EXPECT_TRUE(T()->SetConfig("Software\\Created", "Name", nullptr));
  // The key exists now, but the name has no value, so the read gives an empty text.
  EXPECT_EQ(Read("Software\\Created", "Name"), "");
  EXPECT_FALSE(T()->SetConfig(nullptr, "Name", "v"));
}

TEST_F(ConfigTest, HomeFolderWhenXdgConfigHomeIsNotAbsolute) {
  // getenv may return null, and building a std::string from null is undefined, hence the check.
  std::string savedHome = getenv("HOME") != nullptr ? getenv("HOME") : "";
  setenv("XDG_CONFIG_HOME", "relative/folder", 1);
  // With XDG_CONFIG_HOME relative, the store goes under HOME/.config. HOME is pointed at this
  // test's folder so nothing outside it is touched.
  setenv("HOME", home_.c_str(), 1);
  EXPECT_TRUE(T()->SetConfig("K", "N", "v"));
  EXPECT_TRUE(fs::exists(home_ + ".config/vorlix/config-store.ini"));
  EXPECT_EQ(Read("K", "N"), "v");
  setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(ConfigTest, DamagedLinesOfAHandEditedStoreAreSkipped) {
  fs::create_directories(StoreFolder());
  // The lines are a comment, a name before any key, a line without '=', a value with a cut escape
  // "%4", and a key with a bad escape whose names are all lost. The last is the same key given
  // again, whose names join the first.
  std::ofstream(StoreFolder() + "config-store.ini")
      << "# comment\n"
      << "orphan=before any key\n"
      << "[Software\\Vorlix]\n"
      << "Good=kept\n"
      << "no equals sign\n"
      << "Bad=%4\n"
      << "[Broken%zz]\n"
      << "Lost=under a damaged key\n"
      << "[Software\\Vorlix]\n"
      << "Again=%41%42\n";
  EXPECT_EQ(Read("Software\\Vorlix", "Good"), "kept");
  // %41%42 are hex escapes that decode to "AB".
  EXPECT_EQ(Read("Software\\Vorlix", "Again"), "AB");
  EXPECT_EQ(Read("Software\\Vorlix", "Bad"), "");
  EXPECT_EQ(Read("Software\\Vorlix", "Lost"), "");
  // Rewriting keeps what was readable.
  ASSERT_TRUE(T()->SetConfig("Software\\Vorlix", "New", "n"));
  EXPECT_EQ(Read("Software\\Vorlix", "Good"), "kept");
  EXPECT_EQ(Read("Software\\Vorlix", "Again"), "AB");
}

TEST_F(ConfigTest, StoreSurvivesAKillDuringAWrite) {
  const char* key = "Software\\Vorlix\\Kill";
  ASSERT_TRUE(T()->SetConfig(key, "Stable", "kept"));
  // The values are large so each write takes long enough for the kill to land inside it.
  const size_t kBig = 400000;
  int killedMidWrite = 0;
  // At most 60 rounds, stopping early once three kills have landed during a write.
  for (int round = 0; round < 60 && killedMidWrite < 3; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child writes forever, switching to the next letter on each write, and never returns;
    // only the SIGKILL below ends it.
    if (child == 0) {
      for (int i = 0;; ++i) {
        T()->SetConfig(key, "Big", std::string(kBig, static_cast<char>('a' + i % 26)).c_str());
      }
    }
    // Kill the writer as soon as its temporary file shows up.
    for (int spin = 0; spin < 2000000 && Temporaries() == 0; ++spin) {
    }
    // SIGKILL cannot be caught, so the writer gets no chance to tidy up.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // A temporary file still present after the kill means the writer died in the middle of a
    // write.
    if (Temporaries() > 0) ++killedMidWrite;

    EXPECT_EQ(Read(key, "Stable"), "kept");
    // Room for kBig characters plus the NUL, so a full value is not refused for size.
    std::string big = Read(key, "Big", kBig + 1);
    // Big is empty while no write has finished yet. Otherwise it must be one whole value: every
    // value repeats a single letter, so any other byte means two writes got mixed.
    if (!big.empty()) {
      EXPECT_EQ(big.size(), kBig);
      EXPECT_EQ(big, std::string(kBig, big[0])) << "a mixture of two writes";
    }
  }
  EXPECT_GT(killedMidWrite, 0) << "no kill landed during a write";
  // The next writer clears what the killed ones left.
  ASSERT_TRUE(T()->SetConfig(key, "After", "1"));
  EXPECT_EQ(Temporaries(), 0);
  EXPECT_EQ(Read(key, "Stable"), "kept");
}

// Three processes each write 30 distinct names under one key at the same time. A writer that
// rebuilt the store from content read before another's write finished would drop that writer's
// names, which the final reads would catch.
TEST_F(ConfigTest, ConcurrentWritersLoseNoUpdate) {
  const int kWriters = 3, kValues = 30;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool ok = true;
      for (int i = 0; i < kValues; ++i) {
        std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
        // The call comes before "&& ok", so every write still runs after an earlier one fails.
        ok = T()->SetConfig("Software\\Vorlix\\Race", name.c_str(), name.c_str()) && ok;
      }
      // _exit ends the forked child without running exit handlers or the destructors of the test
      // state it copied from the parent.
      _exit(ok ? 0 : 1);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    // A child that died from a signal, or whose writes failed, fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kValues; ++i) {
      std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
      // Each name stores itself as its value, so every one of the 90 names must read back
      // unchanged.
      EXPECT_EQ(Read("Software\\Vorlix\\Race", name.c_str()), name);
    }
  }
}

}  // namespace
