// Finding and stopping processes by ID, program name and program path.
//
// Processes are ended with SIGKILL, the counterpart of an immediate termination; Linux gives a
// killed process no exit code of the killer's choosing, so its parent sees signal 9 instead.
#include <strings.h>

#include <string>

#include "proc_table.h"
#include "tool.h"

bool CheckProcessByPID(int pid) {
  if (pid <= 0) return false;
  for (const tool::ProcessInfo& process : tool::SnapshotProcesses()) {
    if (process.pid == pid) return true;
  }
  return false;
}

bool CheckProcessByName(const char* fileName) {
  if (fileName == nullptr) return false;
  for (const tool::ProcessInfo& process : tool::SnapshotProcesses()) {
    if (strcasecmp(process.name.c_str(), fileName) == 0) return true;
  }
  return false;
}

bool StopProcessByName(const char* fileName) {
  if (fileName == nullptr) return false;
  for (const tool::ProcessInfo& process : tool::SnapshotProcesses()) {
    // Only the first match is stopped; later ones keep running.
    if (strcasecmp(process.name.c_str(), fileName) == 0) return tool::TerminateProcess(process.pid);
  }
  return false;
}

void StopProcessByPath(const char* fullPath, const char* fileName) {
  if (fullPath == nullptr || fileName == nullptr) return;
  for (const tool::ProcessInfo& process : tool::SnapshotProcesses()) {
    if (process.name == fileName && !process.path.empty() && process.path == fullPath) {
      tool::TerminateProcess(process.pid);
    }
  }
}
