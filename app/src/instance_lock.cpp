/*
 * Chooses the lock file's folder and holds an exclusive flock on that file. The descriptor stays
 * open in m_fd until destruction, and the close there releases the lock.
 */
#include "instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

InstanceLock::~InstanceLock() {
  if (m_fd >= 0) close(m_fd);
}

std::string InstanceLock::LockPath() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  std::string folder;
  if (runtime != nullptr && runtime[0] != '\0') {
    folder = runtime;
  } else {
    std::error_code ec;
    folder = std::filesystem::temp_directory_path(ec).string();
    if (ec || folder.empty()) folder = "/tmp";
  }
  // A slash is added only when it is missing, so "/run/user/1000" becomes "/run/user/1000/" before
  // the name is appended.
  if (folder.back() != '/') folder += '/';
  return folder + kName;
}

bool InstanceLock::Acquire() {
  if (m_fd >= 0) return true;
  const std::string path = LockPath();
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Only EWOULDBLOCK means another process holds the lock (false). Any other flock failure lets
    // the program start without a lock (true).
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return !held;
  }
  m_fd = fd;
  return true;
}
