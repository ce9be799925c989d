// Module paths and folder creation.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "copy_out.h"
#include "tool.h"

namespace {

std::string ExecutablePath() {
  char path[PATH_MAX];
  // readlink adds no NUL, so the length it returns sizes the string; a failed read gives "", and
  // callers then produce an empty text.
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

}  // namespace

int GetCurrentTempPath(char* out, int size) {
  if (out == nullptr) return 0;
  const char* tmp = getenv("TMPDIR");
  // TMPDIR counts only when it is absolute. A value longer than 259 bytes falls back to /tmp/, and
  // every result ends in '/'.
  std::string folder = (tmp != nullptr && *tmp == '/') ? tmp : "/tmp";
  if (folder.back() != '/') folder += '/';
  if (folder.size() > 259) folder = "/tmp/";
  return tool::CopyOut(folder, out, size);
}

int GetCurrentFilePath(char* out, int size) {
  if (out == nullptr) return 0;
  std::string full = ExecutablePath();
  size_t slash = full.rfind('/');
  if (slash == std::string::npos) return tool::CopyOut(std::string(), out, size);
  // The folder keeps its trailing slash, so /usr/bin/tool gives /usr/bin/.
  return tool::CopyOut(full.substr(0, slash + 1), out, size);
}

int GetCurrentFileName(char* out, int size) {
  if (out == nullptr) return 0;
  std::string full = ExecutablePath();
  size_t slash = full.rfind('/');
  // Example: /opt/app/run.sh gives run, and /opt/app.d/run gives run too, because its last dot
  // comes before the last slash.
  size_t dot = full.rfind('.');
  std::string name;
  if (slash == std::string::npos) {
    name = full;
  } else if (dot == std::string::npos || dot < slash) {
    // Linux programs usually have no extension: the name is everything after the folder.
    name = full.substr(slash + 1);
  } else {
    name = full.substr(slash + 1, dot - slash - 1);
  }
  return tool::CopyOut(name, out, size);
}

int CreateDirs(const char* path) {
  if (path == nullptr || *path == '\0') return 0;
  std::string p(path);
  size_t last = p.rfind('/');
  if (last == std::string::npos) return 1;  // a bare file name needs no folder
  std::string folders = p.substr(0, last + 1);
  // Searching from index 1 skips the root's leading '/', so no empty name is passed to mkdir;
  // "/file" creates nothing.
  for (size_t pos = folders.find('/', 1); pos != std::string::npos;
       pos = folders.find('/', pos + 1)) {
    std::string part = folders.substr(0, pos);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return 0;
    struct stat st;
    // stat follows links, so a link to a folder is accepted, while an existing plain file at that
    // place returns 0.
    if (stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  }
  return 1;
}
