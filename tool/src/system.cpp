// Processor, page-size and memory figures, and the capability to inspect other processes.
//
// The debug privilege is CAP_SYS_PTRACE: AdjustProcessTokenPrivilege raises it into the effective
// set when the process is permitted to hold it, and reports whether it is effective afterwards.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "tool.h"

namespace {

// A "Name:   <number> kB" line of /proc/self/status, in bytes; -1 when absent.
long long StatusBytes(const char* text, const char* field) {
  const char* line = strstr(text, field);
  if (line == nullptr) return -1;
  long long kib = -1;
  if (sscanf(line + strlen(field), " %lld", &kib) != 1) return -1;
  return kib * 1024;
}

}  // namespace

int GetCurrentCPUNum() {
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 && count <= INT_MAX ? static_cast<int>(count) : 0;
}

int GetCurrentPageSize() {
  long size = sysconf(_SC_PAGESIZE);
  return size > 0 && size <= INT_MAX ? static_cast<int>(size) : 0;
}

// Private memory the process holds: its anonymous resident pages plus those swapped out. Address
// space that is only reserved (VmData) is not counted, since sanitiser and allocator reservations
// would dwarf the real figure. Values beyond the int range give INT_MAX.
int GetCurrentMemeory() {
  FILE* file = fopen("/proc/self/status", "re");
  if (file == nullptr) return 0;
  char text[8192];
  size_t n = fread(text, 1, sizeof(text) - 1, file);
  fclose(file);
  text[n] = '\0';
  long long anonymous = StatusBytes(text, "\nRssAnon:");
  long long swapped = StatusBytes(text, "\nVmSwap:");
  if (anonymous < 0) return 0;
  long long total = anonymous + (swapped > 0 ? swapped : 0);
  return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}

bool AdjustProcessTokenPrivilege() {
  __user_cap_header_struct header{};
  header.version = _LINUX_CAPABILITY_VERSION_3;
  header.pid = 0;
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  const unsigned word = CAP_SYS_PTRACE / 32;
  const uint32_t bit = 1u << (CAP_SYS_PTRACE % 32);
  if ((data[word].effective & bit) != 0) return true;
  if ((data[word].permitted & bit) == 0) return false;
  data[word].effective |= bit;
  if (syscall(SYS_capset, &header, data) != 0) return false;
  // capset acts on the calling thread; read back what it holds now.
  __user_cap_data_struct check[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, check) != 0) return false;
  return (check[word].effective & bit) != 0;
}
