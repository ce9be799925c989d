// InstanceLock: the single-instance guard. A lock file named after the program's instance GUID
// in $XDG_RUNTIME_DIR (the temp folder when that is not set), locked with flock for as long as
// the object lives. The lock goes with the process, so a crashed instance never blocks the next.
#pragma once

#include <string>

class InstanceLock {
 public:
  static constexpr const char* kName = "{65B8B728-BFC3-44FD-ADC8-71D844AC8CC8}";

  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when this process now holds the lock; false when another process holds it. A lock
  // file that cannot be created at all does not stop the program (true, nothing held).
  bool Acquire();

  static std::string LockPath();

 private:
  int m_fd = -1;
};
