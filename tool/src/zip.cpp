// Zip archives of folder trees (minizip).
//
// Unpacking treats the archive as hostile: an entry is written only inside the target folder.
// Names are taken with '/' or '\' as separators; an absolute name, a ".." component, a symbolic
// link entry or a path that would pass through an existing symbolic link is refused, and the
// total of unpacked bytes is bounded (VORLIX_UNZIP_MAX_BYTES, default 4 GiB). The first refused
// or failed entry stops the unpacking with false; entries already written stay.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <zip.h>
#include <unzip.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "tool.h"

namespace {

constexpr unsigned long long kDefaultMaxUnzipBytes = 4ULL << 30;
constexpr size_t kChunk = 64 * 1024;

std::string FolderOrCurrent(const char* folder) {
  std::string path = (folder != nullptr && *folder != '\0') ? folder : ".";
  if (path.back() != '/') path += '/';
  return path;
}

unsigned long long MaxUnzipBytes() {
  const char* text = getenv("VORLIX_UNZIP_MAX_BYTES");
  if (text == nullptr || *text == '\0') return kDefaultMaxUnzipBytes;
  char* end = nullptr;
  unsigned long long value = strtoull(text, &end, 10);
  return (end != nullptr && *end == '\0') ? value : kDefaultMaxUnzipBytes;
}

// --- packing ---

// Whether a name is non-ASCII UTF-8, which the archive then marks as such (general purpose flag
// bit 11) so other tools read the name as the file system has it.
bool IsNonAsciiUtf8(const std::string& name) {
  bool nonAscii = false;
  for (size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > name.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80) return false;
    }
    nonAscii = nonAscii || length > 1;
    i += length;
  }
  return nonAscii;
}


class ZipWriter {
 public:
  ZipWriter(zipFile zip, dev_t archiveDev, ino_t archiveIno)
      : zip_(zip), archiveDev_(archiveDev), archiveIno_(archiveIno) {}

  // Adds every file below `folder` (ending in '/') under `prefix`.
  bool AddTree(const std::string& folder, const std::string& prefix) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
      if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
        names.emplace_back(entry->d_name);
      }
    }
    closedir(dir);
    for (const std::string& name : names) {
      const std::string path = folder + name;
      struct stat link;
      if (lstat(path.c_str(), &link) != 0) return false;
      if (S_ISDIR(link.st_mode)) {
        if (!AddTree(path + "/", prefix + name + "/")) return false;
        continue;
      }
      // Links to files are stored as the file's content; links to folders are not followed,
      // so a loop cannot make the archive endless.
      struct stat st;
      if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (st.st_dev == archiveDev_ && st.st_ino == archiveIno_) continue;  // the archive itself
      if (!AddFile(path, prefix + name, st)) return false;
    }
    return true;
  }

 private:
  bool AddFile(const std::string& path, const std::string& name, const struct stat& st) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    zip_fileinfo info{};
    struct tm t;
    time_t mtime = st.st_mtime;
    localtime_r(&mtime, &t);
    info.tmz_date.tm_sec = static_cast<uInt>(t.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(t.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(t.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(t.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(t.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(t.tm_year + 1900);
    const int zip64 = static_cast<unsigned long long>(st.st_size) >= 0xFFFFFFFFULL ? 1 : 0;
    const uLong flags = IsNonAsciiUtf8(name) ? 0x800 : 0;
    bool ok = zipOpenNewFileInZip4_64(zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
                                      DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                      /*versionMadeBy=*/0, flags, zip64) == ZIP_OK;
    if (ok) {
      std::vector<char> buffer(kChunk);
      ssize_t n;
      while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
        if (zipWriteInFileInZip(zip_, buffer.data(), static_cast<unsigned>(n)) != ZIP_OK) {
          ok = false;
          break;
        }
      }
      if (n < 0) ok = false;
      if (zipCloseFileInZip(zip_) != ZIP_OK) ok = false;
    }
    close(fd);
    return ok;
  }

  zipFile zip_;
  dev_t archiveDev_;
  ino_t archiveIno_;
};

// --- unpacking ---

// Whether the file is a zip archive without entries: only an end-of-central-directory record
// (minizip does not open such an archive).
bool IsEmptyArchive(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char record[22];
  const ssize_t n = read(fd, record, sizeof(record));
  unsigned char extra;
  const bool more = read(fd, &extra, 1) > 0;
  close(fd);
  if (n != static_cast<ssize_t>(sizeof(record)) || more) return false;
  static const unsigned char kEmpty[22] = {'P', 'K', 5, 6};
  return memcmp(record, kEmpty, sizeof(kEmpty)) == 0;
}

// Splits an archive name into safe path components; false for a name that must not be written.
bool SafeComponents(const std::string& name, std::vector<std::string>* parts) {
  parts->clear();
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  std::string part;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      if (part == "..") return false;
      if (!part.empty() && part != ".") parts->push_back(part);
      part.clear();
    } else {
      part.push_back(name[i]);
    }
  }
  return true;
}

// Opens (creating when missing) the folder `parts[0..count)` below the folder `root`, never
// through a symbolic link. Returns a descriptor or -1.
int OpenFolderBelow(int root, const std::vector<std::string>& parts, size_t count) {
  int fd = dup(root);
  for (size_t i = 0; fd >= 0 && i < count; ++i) {
    if (mkdirat(fd, parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
      close(fd);
      return -1;
    }
    int next = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(fd);
    fd = next;
  }
  return fd;
}

// Whether an entry's recorded Unix file type is a regular file or folder (or none is recorded).
bool IsPlainEntry(const unz_file_info64& info) {
  const unsigned madeBy = static_cast<unsigned>(info.version >> 8);
  if (madeBy != 3 /* Unix */ && madeBy != 19 /* OS X */) return true;
  const unsigned type = static_cast<unsigned>(info.external_fa >> 16) & S_IFMT;
  return type == 0 || type == S_IFREG || type == S_IFDIR;
}

// Writes the current entry of `zip` into the file `name` of the folder `dir`.
bool ExtractCurrent(unzFile zip, int dir, const std::string& name,
                    unsigned long long* budget) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  // Replacing rather than truncating: an existing link or hard link is never written through.
  if (unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) {
    unzCloseCurrentFile(zip);
    return false;
  }
  int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  bool ok = fd >= 0;
  std::vector<char> buffer(kChunk);
  while (ok) {
    int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (n == 0) break;
    if (n < 0 || static_cast<unsigned long long>(n) > *budget) {
      ok = false;
      break;
    }
    *budget -= static_cast<unsigned long long>(n);
    for (ssize_t done = 0; ok && done < n;) {
      ssize_t w = write(fd, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += w;
    }
  }
  // A CRC mismatch is reported here, once the entry was read to its end.
  if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
  if (fd >= 0 && close(fd) != 0) ok = false;
  if (!ok && fd >= 0) unlinkat(dir, name.c_str(), 0);
  return ok;
}

// Extracts the current entry below `root`; false when the entry is refused or fails.
bool ExtractEntry(unzFile zip, int root, const unz_file_info64& info, const std::string& entry,
                  unsigned long long* budget) {
  std::vector<std::string> parts;
  // A name with an embedded NUL would be written under a different name than it claims.
  if (entry.size() != info.size_filename) return false;
  if (!SafeComponents(entry, &parts) || !IsPlainEntry(info)) return false;
  if (info.uncompressed_size > *budget) return false;
  if (parts.empty()) return true;
  const bool isFolder = entry.back() == '/' || entry.back() == '\\';
  const size_t folders = isFolder ? parts.size() : parts.size() - 1;
  int dir = OpenFolderBelow(root, parts, folders);
  if (dir < 0) return false;
  bool ok = isFolder || ExtractCurrent(zip, dir, parts.back(), budget);
  close(dir);
  return ok;
}

// Extracts every entry that can safely be written; a refused or failed entry is skipped and
// makes the result false. Reading stops only where the archive's directory cannot be read on.
bool ExtractAll(unzFile zip, int root) {
  unsigned long long budget = MaxUnzipBytes();
  int status = unzGoToFirstFile(zip);
  std::vector<char> name(65536);
  bool ok = true;
  while (status == UNZ_OK) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size()), nullptr,
                                0, nullptr, 0) != UNZ_OK) {
      return false;
    }
    if (!ExtractEntry(zip, root, info, std::string(name.data()), &budget)) ok = false;
    status = unzGoToNextFile(zip);
  }
  return ok && status == UNZ_END_OF_LIST_OF_FILE;
}

}  // namespace

bool ZipFilePath(const char* sourceFolder, const char* archiveName, const char* targetFolder) {
  if (sourceFolder == nullptr || *sourceFolder == '\0' || archiveName == nullptr ||
      *archiveName == '\0') {
    return false;
  }
  std::string source(sourceFolder);
  if (source.back() != '/') source += '/';
  struct stat sourceStat;
  if (stat(source.c_str(), &sourceStat) != 0 || !S_ISDIR(sourceStat.st_mode)) return false;
  const std::string target = FolderOrCurrent(targetFolder);
  if (CreateDirs(target.c_str()) == 0) return false;
  const std::string archive = target + archiveName;
  zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return false;
  struct stat archiveStat {};
  stat(archive.c_str(), &archiveStat);
  ZipWriter writer(zip, archiveStat.st_dev, archiveStat.st_ino);
  bool ok = writer.AddTree(source, "");
  if (zipClose(zip, nullptr) != ZIP_OK) ok = false;
  if (!ok) unlink(archive.c_str());
  return ok;
}

bool UnZipFilePath(const char* archivePath, const char* targetFolder) {
  if (archivePath == nullptr || *archivePath == '\0') return false;
  const std::string target = FolderOrCurrent(targetFolder);
  if (CreateDirs(target.c_str()) == 0) return false;
  unzFile zip = unzOpen64(archivePath);
  if (zip == nullptr) return IsEmptyArchive(archivePath);
  int root = open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool ok = root >= 0;
  unz_global_info64 global{};
  if (ok && unzGetGlobalInfo64(zip, &global) != UNZ_OK) ok = false;
  if (ok && global.number_entry > 0) ok = ExtractAll(zip, root);
  if (root >= 0) close(root);
  unzClose(zip);
  return ok;
}
