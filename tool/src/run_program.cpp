// Helper programs started with posix_spawn and their output read through a pipe.
#include "run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace tool {

std::string FindProgram(const char* name) {
  const char* path = getenv("PATH");
  if (name == nullptr || *name == '\0' || path == nullptr) return std::string();
  std::string folders(path);
  size_t start = 0;
  // The test is "<=" so that a segment after a trailing ':' is still visited; with PATH
  // "/usr/bin:" the second segment is empty and is skipped.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    start = end + 1;
    if (folder.empty() || folder[0] != '/') continue;  // never run from the current folder
    std::string candidate = folder + "/" + name;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::string();
}

int RunProgram(const std::vector<std::string>& argv, std::string* output, size_t maxOutput) {
  if (argv.empty()) return -1;
  int pipeFds[2];
  // Both pipe ends are close-on-exec, so the child keeps only the copy that dup2 places on
  // descriptor 1, which does not inherit that flag.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t child = -1;
  int spawned = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end here; otherwise read would never see end of file and the
  // loop below would not end after the child exits.
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    return -1;
  }
  bool tooMuch = false;
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Once the limit is passed, reading goes on but nothing more is kept, so the child is not
    // blocked on a full pipe; with maxOutput 4096, 4000 bytes kept and a further read of 200 gives
    // 4200 and marks the run as failed.
    if (text.size() + static_cast<size_t>(n) > maxOutput) tooMuch = true;
    if (!tooMuch) text.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  // The child is reaped even when the output was too long; an interrupted wait is retried.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (tooMuch || !WIFEXITED(status)) return -1;
  // Output is stored only for a run that exited normally within the limit.
  if (output != nullptr) *output = text;
  return WEXITSTATUS(status);
}

}  // namespace tool
