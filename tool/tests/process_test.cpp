// The utility library's process, service and system entries, bound by name, against child
// processes the test starts itself.
#include <linux/capability.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vorlix/library.h"
#include "tool_test_support.h"
#include "vorlix/tool_table.h"

// environ is passed to posix_spawn so the children get the test's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

using namespace tooltest;

// A copy of sleep under a name no other process has, so name look-ups find only our children.
class Sleeper {
 public:
  // The copy's name carries the test's process ID, so name look-ups cannot match an unrelated
  // process, nor one from a parallel run.
  Sleeper() {
    name_ = "vxsleep" + std::to_string(getpid());
    path_ = vorlix::ProgramFolder() + name_;
    fs::copy_file("/usr/bin/sleep", path_, fs::copy_options::overwrite_existing);
  }
  // Kills and reaps every child not yet reaped, so none outlive the test as a running process or a
  // zombie.
  ~Sleeper() {
    for (pid_t pid : children_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  pid_t Start() {
    // Sleeping for 300 seconds keeps the child alive longer than any test using it.
    char* argv[] = {const_cast<char*>(path_.c_str()), const_cast<char*>("300"), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, path_.c_str(), nullptr, nullptr, argv, environ), 0);
    children_.push_back(pid);
    // Wait until the child runs the copy (not the test program it was forked from).
    std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    // posix_spawn can return before the child runs the copy; until then /proc/pid/exe still names
    // the test program. The loop polls every 10 ms for up to 5 seconds.
    for (int i = 0; i < 500 && fs::read_symlink(exe) != path_; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pid;
  }
  // Whether the child has ended (reaping it when it has).
  bool Ended(pid_t pid) {
    // Polls for up to 2 seconds. The pid is dropped from children_ once reaped, so the destructor
    // never signals a process ID the system may have given to someone else.
    for (int i = 0; i < 200; ++i) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        children_.erase(std::find(children_.begin(), children_.end(), pid));
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }

 private:
  std::string name_;
  std::string path_;
  std::vector<pid_t> children_;
};

std::string Upper(std::string text) {
  // toupper gets the char as unsigned char because a negative value other than EOF is undefined
  // for it.
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(ToolProcess, ChecksByIdAndNameSeeLiveProcessesOnly) {
  Sleeper sleeper;
  pid_t child = sleeper.Start();
  EXPECT_TRUE(T()->CheckProcessByPID(child));
  EXPECT_TRUE(T()->CheckProcessByPID(getpid()));
  // 0 and negative IDs are never taken as a process.
  EXPECT_FALSE(T()->CheckProcessByPID(0));
  EXPECT_FALSE(T()->CheckProcessByPID(-5));
  EXPECT_TRUE(T()->CheckProcessByName(sleeper.name().c_str()));
  EXPECT_TRUE(T()->CheckProcessByName(Upper(sleeper.name()).c_str()));  // case ignored
  EXPECT_FALSE(T()->CheckProcessByName((sleeper.name() + "x").c_str()));
  EXPECT_FALSE(T()->CheckProcessByName(nullptr));

  // Killed but not yet reaped: a zombie does not run.
  kill(child, SIGKILL);
  // Waits up to 2 seconds for the kill to take effect. The child stays a zombie until Ended reaps
  // it, and the checks must already treat it as gone.
  for (int i = 0; i < 200 && T()->CheckProcessByPID(child); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(T()->CheckProcessByPID(child));
  EXPECT_FALSE(T()->CheckProcessByName(sleeper.name().c_str()));
  EXPECT_TRUE(sleeper.Ended(child));
}

TEST(ToolProcess, StopByNameEndsOneOfTwoAndStopByPathMatchesExactly) {
  Sleeper sleeper;
  pid_t first = sleeper.Start();
  pid_t second = sleeper.Start();
  // The upper-cased name still matches, and only one of the two children is stopped.
  EXPECT_TRUE(T()->StopProcessByName(Upper(sleeper.name()).c_str()));
  // The lower process ID is the first one found.
  pid_t stopped = std::min(first, second), running = std::max(first, second);
  EXPECT_TRUE(sleeper.Ended(stopped));
  EXPECT_TRUE(T()->CheckProcessByPID(running));
  EXPECT_FALSE(T()->StopProcessByName(nullptr));

  // The name compares case-sensitively here and the path exactly.
  T()->StopProcessByPath(sleeper.path().c_str(), Upper(sleeper.name()).c_str());
  T()->StopProcessByPath((sleeper.path() + "x").c_str(), sleeper.name().c_str());
  T()->StopProcessByPath(nullptr, sleeper.name().c_str());
  // Gives a signal that was wrongly sent time to act before the check.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(T()->CheckProcessByPID(running));
  // Only the exact path together with the exact name stops it.
  T()->StopProcessByPath(sleeper.path().c_str(), sleeper.name().c_str());
  EXPECT_TRUE(sleeper.Ended(running));
  // With no matching process left, the call reports false.
  EXPECT_FALSE(T()->StopProcessByName(sleeper.name().c_str()));  // none left
}

TEST(ToolSystem, ProcessorPageAndMemoryFigures) {
  EXPECT_EQ(T()->GetCurrentCPUNum(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
  EXPECT_EQ(T()->GetCurrentPageSize(), static_cast<int>(sysconf(_SC_PAGESIZE)));
  int before = T()->GetCurrentMemeory();
  EXPECT_GT(before, 0);
  // 64 MiB is written in full so every page becomes resident. The figure must grow by more than
  // half the block, in bytes, leaving room for other changes in the process.
  const size_t kBlock = 64u << 20;
  char* block = static_cast<char*>(malloc(kBlock));
  ASSERT_NE(block, nullptr);
  memset(block, 1, kBlock);
  int after = T()->GetCurrentMemeory();
  EXPECT_GT(static_cast<long long>(after) - before, static_cast<long long>(kBlock / 2));
  free(block);
}

TEST(ToolSystem, ResolvesHostNamesToDottedAddresses) {
  // Prefilled so that a call writing nothing is seen as a mismatch.
  char out[32] = "untouched";
  T()->GetIpByHostName("127.0.0.1", out, sizeof(out));
  EXPECT_STREQ(out, "127.0.0.1");
  std::ifstream hosts("/etc/hosts");
  std::string content((std::istreambuf_iterator<char>(hosts)), std::istreambuf_iterator<char>());
  if (content.find("127.0.0.1") != std::string::npos && content.find("localhost") != std::string::npos) {
    strcpy(out, "untouched");
    T()->GetIpByHostName("localhost", out, sizeof(out));
    EXPECT_STREQ(out, "127.0.0.1");
  }
  char small[8] = "keep";  // "127.0.0.1" does not fit: out stays as it was
  T()->GetIpByHostName("127.0.0.1", small, sizeof(small));
  EXPECT_STREQ(small, "keep");
  // Null input or a null output must just return without writing anything.
  T()->GetIpByHostName(nullptr, out, sizeof(out));
  T()->GetIpByHostName("127.0.0.1", nullptr, 10);
}

bool StatusHasPtrace(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) {
      // The value after the field name is a hex mask; the field includes its tab, so a line such
      // as "CapPrm:\t..." matches only its own field. A missing field gives false.
      unsigned long long mask = std::stoull(line.substr(strlen(field)), nullptr, 16);
      return (mask >> CAP_SYS_PTRACE) & 1;
    }
  }
  return false;
}

// Runs `body` in a forked child and returns its exit status (the child's verdict).
template <typename Body>
int InChild(Body body) {
  // The child returns its verdict through _exit. A child ended by a signal is reported as 100,
  // which no body returns.
  pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// Changes the calling thread's capability sets.
bool SetPtrace(bool permitted, bool effective) {
  // Version 3 uses two data words, and pid 0 means the calling thread. CAP_SYS_PTRACE is below 32,
  // so its bit lives in data[0].
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  const uint32_t bit = 1u << CAP_SYS_PTRACE;
  data[0].effective = effective ? data[0].effective | bit : data[0].effective & ~bit;
  data[0].permitted = permitted ? data[0].permitted | bit : data[0].permitted & ~bit;
  // capset can drop a capability from the permitted set but cannot add one that is not there, so
  // raising it works only when it is already permitted.
  return syscall(SYS_capset, &header, data) == 0;
}

TEST(ToolSystem, PtraceCapabilityIsRaisedOnlyWhenPermitted) {
  const bool permitted = StatusHasPtrace("CapPrm:\t");
  // In a child, so the test process keeps its own sets.
  EXPECT_EQ(InChild([] {
              // Whatever the result, it must agree with what /proc reports afterwards for both the
              // permitted and the effective set.
              bool result = vorlix::Tools()->AdjustProcessTokenPrivilege();
              return result == StatusHasPtrace("CapPrm:\t") && result == StatusHasPtrace("CapEff:\t")
                         ? 0 : 1;
            }),
            0);
  if (!permitted) {
    GTEST_SKIP() << "CAP_SYS_PTRACE is not in this process's permitted set; the raising path "
                    "cannot be shown here";
  }
  // Permitted but not effective: raised.
  EXPECT_EQ(InChild([] {
              // 2 marks a failed setup, kept apart from 1, which is a wrong result from the
              // library.
              if (!SetPtrace(true, false) || StatusHasPtrace("CapEff:\t")) return 2;
              return vorlix::Tools()->AdjustProcessTokenPrivilege() && StatusHasPtrace("CapEff:\t")
                         ? 0 : 1;
            }),
            0);
  // Not permitted: refused.
  EXPECT_EQ(InChild([] {
              // With the capability dropped from the permitted set it cannot come back, so the
              // call must fail.
              if (!SetPtrace(false, false)) return 2;
              return !vorlix::Tools()->AdjustProcessTokenPrivilege() && !StatusHasPtrace("CapEff:\t")
                         ? 0 : 1;
            }),
            0);
}

TEST(ToolService, RefusesBadRequestsEverywhere) {
  // Null, empty and option-like names, text that is not a unit name, and operations outside the
  // accepted range (3 and -1) all give false before anything runs.
  EXPECT_FALSE(T()->OperaterService(nullptr, 0));
  EXPECT_FALSE(T()->OperaterService("", 0));
  EXPECT_FALSE(T()->OperaterService("--help", 0));        // never taken for an option
  EXPECT_FALSE(T()->OperaterService("a b; reboot", 0));   // not a unit name
  EXPECT_FALSE(T()->OperaterService("systemd-journald", 3));
  EXPECT_FALSE(T()->OperaterService("systemd-journald", -1));
}

TEST(ToolService, QueriesSystemdUnits) {
  struct stat st;
  // /run/systemd/system exists only on a system booted with systemd.
  if (lstat("/run/systemd/system", &st) != 0) {
    EXPECT_FALSE(T()->OperaterService("systemd-journald", 0)) << "no systemd: every operation fails";
    GTEST_SKIP() << "this machine was not booted with systemd (no /run/systemd/system)";
  }
  // Operation 0 succeeds for a unit that exists and fails for one that does not.
  EXPECT_TRUE(T()->OperaterService("systemd-journald", 0));
  EXPECT_FALSE(T()->OperaterService("vorlix-no-such-unit-xyz", 0));
  // Starting a running service is refused and changes nothing.
  EXPECT_FALSE(T()->OperaterService("systemd-journald", 1));
  EXPECT_TRUE(T()->OperaterService("systemd-journald", 0));
}

}  // namespace
