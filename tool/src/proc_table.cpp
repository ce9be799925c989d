// Processes from /proc.
#include "proc_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace tool {

namespace {

bool ReadSmallFile(const std::string& path, std::string* content) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[4096];
  // Uses a single read of at most 4096 bytes; an empty file succeeds with an empty text.
  ssize_t n = read(fd, buffer, sizeof(buffer));
  close(fd);
  if (n < 0) return false;
  content->assign(buffer, static_cast<size_t>(n));
  return true;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The state letter of /proc/<pid>/stat (after the command name, which may hold any bytes).
char ProcessState(const std::string& folder) {
  std::string stat;
  if (!ReadSmallFile(folder + "stat", &stat)) return '?';
  // The last ')' ends the command name even when the name holds ')': in "7 (a) b) S 1", the byte
  // two places after it is S.
  size_t close = stat.rfind(')');
  return (close != std::string::npos && close + 2 < stat.size()) ? stat[close + 2] : '?';
}

}  // namespace

std::vector<ProcessInfo> SnapshotProcesses() {
  std::vector<ProcessInfo> processes;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return processes;
  while (dirent* entry = readdir(proc)) {
    const char* name = entry->d_name;
    if (!isdigit(static_cast<unsigned char>(name[0]))) continue;
    char* end = nullptr;
    long pid = strtol(name, &end, 10);
    if (*end != '\0' || pid <= 0 || pid > INT_MAX) continue;
    const std::string folder = std::string("/proc/") + name + "/";
    const char state = ProcessState(folder);
    // Drops zombie and dead processes, and '?' drops processes whose stat file could not be read,
    // such as ones that exited after the listing.
    if (state == '?' || state == 'Z' || state == 'X' || state == 'x') continue;
    ProcessInfo info{static_cast<pid_t>(pid), std::string(), std::string()};
    char target[PATH_MAX];
    // The exe link may be unreadable; then the path stays empty and the name comes from the first
    // argument (cut at its first NUL, folder removed), else from comm without its newline.
    ssize_t n = readlink((folder + "exe").c_str(), target, sizeof(target) - 1);
    if (n > 0) {
      info.path.assign(target, static_cast<size_t>(n));
      info.name = BaseName(info.path);
    } else {
      std::string text;
      if (ReadSmallFile(folder + "cmdline", &text) && !text.empty()) {
        info.name = BaseName(std::string(text.c_str()));
      }
      if (info.name.empty() && ReadSmallFile(folder + "comm", &text)) {
        if (!text.empty() && text.back() == '\n') text.pop_back();
        info.name = text;
      }
    }
    processes.push_back(std::move(info));
  }
  closedir(proc);
  // readdir gives no fixed order, so the sort makes the snapshot ascend by pid.
  std::sort(processes.begin(), processes.end(),
            [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
  return processes;
}

// pid must be positive, because kill with 0 or a negative value signals a whole process group.
bool TerminateProcess(pid_t pid) { return pid > 0 && kill(pid, SIGKILL) == 0; }

}  // namespace tool
