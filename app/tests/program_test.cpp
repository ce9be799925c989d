// The real program, copied into scratch program folders: it starts and paints its main window
// with and without the record store library, and a second instance exits at once, silently.
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <QImage>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "instance_lock.h"
#include "program_folder.h"

namespace fs = std::filesystem;

namespace {

// A program folder holding a copy of the built program and links to the built libraries.
fs::path MakeProgramFolder(const std::string& name, const std::string& withoutLibrary = "") {
  const fs::path folder = fs::path(vorlix::testing::ScratchFolder()) / name;
  const fs::path dist = vorlix::testing::DistFolder();
  fs::create_directories(folder / "bin");
  for (const auto& entry : fs::directory_iterator(dist / "bin")) {
    if (entry.path().filename() == "lib" + withoutLibrary + ".so") continue;
    fs::create_symlink(entry.path(), folder / "bin" / entry.path().filename());
  }
  for (const char* data : {"items", "templete", "inner"}) {
    fs::copy(dist / data, folder / data, fs::copy_options::recursive);
  }
  fs::create_directories(folder / "db");
  fs::copy_file(dist / "db" / "stand.db", folder / "db" / "stand.db");
  fs::copy_file(dist / "vorlix", folder / "vorlix");
  return folder;
}

// Starts the program in `folder` with a private runtime folder (for the instance lock).
pid_t Start(const fs::path& folder, const std::string& screenshot = "") {
  const fs::path runtime = fs::path(vorlix::testing::ScratchFolder()) / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  pid_t child = fork();
  if (child == 0) {
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (screenshot.empty()) {
      unsetenv("VORLIX_SCREENSHOT");
    } else {
      setenv("VORLIX_SCREENSHOT", screenshot.c_str(), 1);
    }
    const std::string program = (folder / "vorlix").string();
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// Waits up to `seconds` for the child; its exit status, or -1 when it still runs.
int WaitExit(pid_t child, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

bool LockHeldByAnother(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  if (!held) flock(fd, LOCK_UN);
  close(fd);
  return held;
}

TEST(ProgramTest, StartsAndPaintsTheMainWindowWithAndWithoutTheRecordStore) {
  for (const std::string missing : {"", "Recstore"}) {
    SCOPED_TRACE("without library: " + missing);
    const fs::path folder = MakeProgramFolder(missing.empty() ? "full" : "no" + missing, missing);
    const std::string shot = (folder / "shot.png").string();
    const pid_t child = Start(folder, shot);
    const int status = WaitExit(child, 60);
    if (status < 0) kill(child, SIGKILL), waitpid(child, nullptr, 0);
    ASSERT_EQ(status, 0);
    QImage picture(QString::fromStdString(shot));
    ASSERT_FALSE(picture.isNull());
    // The frame was shrunk to the form, never grown beyond 1440 x 900.
    EXPECT_GT(picture.width(), 600);
    EXPECT_LE(picture.width(), 1440);
    EXPECT_LE(picture.height(), 900);
    EXPECT_TRUE(fs::exists(folder / "log" / "vorlix.log")) << "the log starts as \"vorlix\"";
    EXPECT_EQ(fs::exists(folder / "db" / "item.db"), missing.empty());
  }
}

TEST(ProgramTest, SecondInstanceExitsSilentlyAndTheFirstRunsOn) {
  const fs::path folder = MakeProgramFolder("instances");
  const std::string lock =
      (fs::path(vorlix::testing::ScratchFolder()) / "runtime" / InstanceLock::kName).string();
  const pid_t first = Start(folder);
  bool held = false;
  for (int i = 0; i < 600 && !held; ++i) {
    held = LockHeldByAnother(lock);
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(held) << "the first instance holds " << lock;

  const pid_t second = Start(folder, (folder / "second.png").string());
  EXPECT_EQ(WaitExit(second, 10), 0);
  EXPECT_FALSE(fs::exists(folder / "second.png")) << "the second instance showed a window";
  EXPECT_EQ(WaitExit(first, 0), -1) << "the first instance still runs";

  kill(first, SIGTERM);
  EXPECT_NE(WaitExit(first, 20), -1);
  // The lock goes with the process: a new instance starts again.
  const pid_t third = Start(folder, (folder / "third.png").string());
  EXPECT_EQ(WaitExit(third, 60), 0);
  EXPECT_TRUE(fs::exists(folder / "third.png"));
}

}  // namespace
