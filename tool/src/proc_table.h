// A snapshot of the machine's processes, read from /proc.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tool {

struct ProcessInfo {
  pid_t pid;
  std::string name;  // file name of the program (no folder); see SnapshotProcesses
  std::string path;  // full path of the program file; "" when it cannot be read
};

// Every live process (zombies excluded), in ascending process ID order. The program's name is
// taken from its executable link when readable, else from its first argument, else from the
// kernel's short command name (which may be cut to 15 bytes).
std::vector<ProcessInfo> SnapshotProcesses();

// Ends a process at once (SIGKILL); false when it cannot be signalled.
bool TerminateProcess(pid_t pid);

}  // namespace tool
