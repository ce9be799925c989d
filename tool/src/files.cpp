// Folder listing, file sizes and deletion by extension.
//
// A "folder" entry is a real directory (lstat): symbolic links are listed and deleted as plain
// entries and never entered, so a link cannot lead a walk out of its tree or into a loop.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "allocated.h"
#include "tool.h"

namespace {

std::string WithSlash(const char* folder) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

bool IsRealDirectory(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Calls visit(name) for every entry of `folder` but "." and ".."; false when it cannot be read.
template <typename Visit>
bool ForEachEntry(const std::string& folder, Visit visit) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return false;
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    visit(std::string(entry->d_name));
  }
  closedir(dir);
  return true;
}

void ListInto(const std::string& folder, bool recursive, bool includeFiles, std::string& lines) {
  ForEachEntry(folder, [&](const std::string& name) {
    const std::string path = folder + name;
    const bool isFolder = IsRealDirectory(path);
    if (includeFiles) {
      lines += path + "\r\n";
      if (recursive && isFolder) ListInto(path + "/", recursive, includeFiles, lines);
    } else if (isFolder) {
      lines += path + "/\r\n";
      if (recursive) ListInto(path + "/", recursive, includeFiles, lines);
    }
  });
}

int DeleteInto(const std::string& folder, const char* extension) {
  int attempts = 0;
  ForEachEntry(folder, [&](const std::string& name) {
    const std::string path = folder + name;
    if (IsRealDirectory(path)) attempts += DeleteInto(path + "/", extension);
    bool matches = extension == nullptr;
    if (!matches) {
      size_t dot = path.rfind('.');
      matches = dot != std::string::npos && path.compare(dot, std::string::npos, extension) == 0;
    }
    if (matches) {
      // Folders are never removed; the attempt counts as it always has.
      if (!IsRealDirectory(path)) unlink(path.c_str());
      ++attempts;
    }
  });
  return attempts;
}

}  // namespace

void ListDirs(const char* folder, bool recursive, bool includeFiles, char** result) {
  if (result == nullptr || tool::ReleaseResult(result) || folder == nullptr) return;
  std::string lines;
  ListInto(WithSlash(folder), recursive, includeFiles, lines);
  tool::StoreResult(lines, result);
}

int GetFilesSize(const char* path) {
  if (path == nullptr) return 0;
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO must not block
  if (fd < 0) return 0;
  struct stat st;
  int size = 0;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    size = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) & 0xFFFFFFFF));
  }
  close(fd);
  return size;
}

int DeleteFiles(const char* folder, bool ignored, const char* extension) {
  if (folder == nullptr) return 0;
  return DeleteInto(WithSlash(folder), extension);
}
