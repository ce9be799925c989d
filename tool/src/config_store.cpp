// The per-user configuration store's file: location, format, locking and atomic replacement.
#include "config_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tool.h"

namespace tool {

namespace {

constexpr char kStoreName[] = "config-store.ini";
constexpr char kLockName[] = "config-store.lock";
constexpr char kTempPrefix[] = "config-store.ini.tmp.";
// Growing past 64 MiB makes ReadWholeFile fail, and Load then returns an empty store.
constexpr size_t kMaxStoreBytes = 64u << 20;  // a larger file is not ours

// Names of equal length compared without regard to ASCII case, so "Foo" and "FOO" match.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Control bytes such as newline, the escape sign itself, the key-value separator, the header
// brackets and the comment sign would break the line format.
bool NeedsEscape(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '%' || c == '=' || c == '[' || c == ']' || c == '#';
}

// Each such byte becomes '%' and two uppercase hex digits, so "a=b" is written "a%3Db"; bytes from
// 0x80 upward pass unchanged.
std::string Escape(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (NeedsEscape(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Accepts hex digits in either case; a '%' without two hex digits after it fails the whole text,
// so "%4" is refused.
bool Unescape(const std::string& text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out->push_back(text[i]);
      continue;
    }
    int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
    int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
    if (high < 0 || low < 0) return false;
    out->push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return true;
}

// Reads to end of file, retrying on EINTR; only a read that ends with n == 0 succeeds, and an
// error or the size bound leaves n nonzero and returns false.
bool ReadWholeFile(const std::string& path, std::string* content) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  content->clear();
  char buffer[16384];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof(buffer))) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    content->append(buffer, static_cast<size_t>(n));
    if (content->size() > kMaxStoreBytes) {
      n = -1;
      break;
    }
  }
  close(fd);
  return n == 0;
}

// Loops over partial writes; a zero-byte write counts as failure so the loop cannot spin.
bool WriteAll(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Removes temporary files of writers that died before their rename. Only called under the
// writers' lock, when no other writer can own one.
void RemoveStaleTemporaries(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    // The length excludes the array's terminating NUL, so this is a prefix test; `folder` ends
    // with '/', so the concatenation is a full path.
    if (strncmp(entry->d_name, kTempPrefix, sizeof(kTempPrefix) - 1) == 0) {
      unlink((folder + entry->d_name).c_str());
    }
  }
  closedir(dir);
}

// An empty folder, meaning no usable home, fails at once.
bool MakeFolders(const std::string& folder) {
  return !folder.empty() && CreateDirs(folder.c_str()) != 0;
}

}  // namespace

// Only absolute locations count: XDG_CONFIG_HOME, then HOME plus "/.config", then the password
// entry; otherwise the result is empty, so Load gives an empty store and saving or locking fails.
std::string ConfigFolder() {
  std::string base;
  const char* xdg = getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      passwd* pw = getpwuid(getuid());
      home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') return std::string();
    base = std::string(home) + "/.config";
  }
  if (base.back() != '/') base += '/';
  return base + "vorlix/";
}

// Both slash kinds separate parts, empty parts are dropped and the rest are joined with a
// backslash, so "/a//b\c/" becomes "a\b\c" and a path of only separators becomes "".
std::string ConfigStore::NormalisePath(const std::string& keyPath) {
  std::string result;
  std::string part;
  for (size_t i = 0; i <= keyPath.size(); ++i) {
    if (i == keyPath.size() || keyPath[i] == '\\' || keyPath[i] == '/') {
      if (!part.empty()) {
        if (!result.empty()) result += '\\';
        result += part;
      }
      part.clear();
    } else {
      part.push_back(keyPath[i]);
    }
  }
  return result;
}

// A missing or unreadable file gives an empty store. Value lines before any header are ignored, a
// line splits at its first '=' since names escape '=', and a repeated key or value merges
// case-insensitively with the later value winning.
ConfigStore ConfigStore::Load() {
  ConfigStore store;
  std::string content;
  const std::string folder = ConfigFolder();
  if (folder.empty() || !ReadWholeFile(folder + kStoreName, &content)) return store;
  ConfigKey* current = nullptr;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string first;
    std::string second;
    // A lone "[" is not a header, because its last byte is also '['; "[]" opens the key with the
    // empty path.
    if (line[0] == '[' && line.back() == ']') {
      if (!Unescape(line.substr(1, line.size() - 2), &first)) {
        current = nullptr;  // values under a damaged header are not attributed to another key
        continue;
      }
      bool created = false;
      current = &store.Open(first, &created);
      continue;
    }
    size_t equals = line.find('=');
    if (current == nullptr || equals == std::string::npos) continue;
    if (!Unescape(line.substr(0, equals), &first) || !Unescape(line.substr(equals + 1), &second)) {
      continue;
    }
    Set(*current, first, second);
  }
  return store;
}

const ConfigKey* ConfigStore::Find(const std::string& keyPath) const {
  const std::string path = NormalisePath(keyPath);
  for (const ConfigKey& key : keys_) {
    if (SameName(key.path, path)) return &key;
  }
  return nullptr;
}

// Matching is case-insensitive on the normalised path, and `created` reports whether a new key was
// appended.
ConfigKey& ConfigStore::Open(const std::string& keyPath, bool* created) {
  const std::string path = NormalisePath(keyPath);
  for (ConfigKey& key : keys_) {
    if (SameName(key.path, path)) {
      *created = false;
      return key;
    }
  }
  *created = true;
  keys_.push_back(ConfigKey{path, {}});
  return keys_.back();
}

// An existing value keeps the case of its stored name; only its text is replaced.
void ConfigStore::Set(ConfigKey& key, const std::string& name, const std::string& value) {
  for (ConfigValue& entry : key.values) {
    if (SameName(entry.name, name)) {
      entry.value = value;
      return;
    }
  }
  key.values.push_back(ConfigValue{name, value});
}

const std::string* ConfigStore::Get(const ConfigKey& key, const std::string& name) {
  for (const ConfigValue& entry : key.values) {
    if (SameName(entry.name, name)) return &entry.value;
  }
  return nullptr;
}

// The whole store is written to a temporary file in the same folder, so the rename replaces the
// store in one step and readers see either the old or the new file.
bool ConfigStore::Save() const {
  const std::string folder = ConfigFolder();
  if (!MakeFolders(folder)) return false;
  std::string content = "# Vorlix per-user configuration values\n";
  for (const ConfigKey& key : keys_) {
    content += "[" + Escape(key.path) + "]\n";
    for (const ConfigValue& value : key.values) {
      content += Escape(value.name) + "=" + Escape(value.value) + "\n";
    }
  }
  std::string temp = folder + kTempPrefix + "XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // Mode 0600 and fsync come before the rename, so the replacing file is private and already on
  // disk.
  bool ok = WriteAll(fd, content) && fchmod(fd, 0600) == 0 && fsync(fd) == 0;
  if (close(fd) != 0) ok = false;
  if (ok) ok = rename(temp.c_str(), (folder + kStoreName).c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  // The rename itself must reach the disk before success is reported.
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

// The lock sits on a separate, never-removed file because the store itself is replaced by rename,
// and a lock on the old store inode would not bind later writers. Returns the descriptor for
// ReleaseWriteLock, or -1.
int ConfigStore::AcquireWriteLock() {
  const std::string folder = ConfigFolder();
  if (!MakeFolders(folder)) return -1;
  int fd = open((folder + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(fd);
      return -1;
    }
  }
  // Under the exclusive lock no live writer owns a temporary, so every one found is stale.
  RemoveStaleTemporaries(folder);
  return fd;
}

void ConfigStore::ReleaseWriteLock(int lock) {
  flock(lock, LOCK_UN);
  close(lock);
}

}  // namespace tool
