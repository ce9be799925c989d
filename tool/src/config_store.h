// The per-user configuration store: the Linux stand-in for per-user registry values.
//
// One text file, $XDG_CONFIG_HOME/vorlix/config-store.ini (~/.config/... when XDG_CONFIG_HOME is
// not an absolute path), holds every key path with its named text values:
//
//   [Software\Vorlix\Settings]
//   Name=value
//
// Key paths and value names compare ignoring ASCII case, as registry names do; key paths take
// '\' or '/' between their parts. Bytes below 0x20, 0x7F and the characters % = [ ] # are
// written as %HH, so any text survives a round trip.
//
// Writers serialise on an advisory lock (config-store.lock) and replace the file by writing a
// temporary file beside it, flushing it to disk and renaming it over the store, so a reader or a
// writer killed at any moment sees either the old or the new store, never a mixture.
#pragma once

#include <string>
#include <vector>

namespace tool {

struct ConfigValue {
  std::string name;
  std::string value;
};

struct ConfigKey {
  std::string path;  // normalised: parts joined by '\'
  std::vector<ConfigValue> values;
};

class ConfigStore {
 public:
  // Loads the store (an absent file is an empty store).
  static ConfigStore Load();

  // The key of a path, nullptr when absent.
  const ConfigKey* Find(const std::string& keyPath) const;
  // The key of a path, created when absent; *created tells whether it was.
  ConfigKey& Open(const std::string& keyPath, bool* created);
  // Sets or replaces a named value of a key.
  static void Set(ConfigKey& key, const std::string& name, const std::string& value);
  // A named value of a key, nullptr when absent.
  static const std::string* Get(const ConfigKey& key, const std::string& name);

  // Replaces the stored file with this store, atomically. False when it could not be written;
  // the previous store then stays as it was.
  bool Save() const;

  // Runs `change` on the freshly loaded store while holding the writers' lock, then saves it when
  // `change` returns true. False when the lock or the save fails or `change` returns false.
  template <typename Change>
  static bool Update(Change change) {
    int lock = AcquireWriteLock();
    if (lock < 0) return false;
    ConfigStore store = Load();
    bool changed = false;
    bool ok = change(store, &changed);
    if (ok && changed) ok = store.Save();
    ReleaseWriteLock(lock);
    return ok;
  }

  // Normalises a key path: parts between '\' or '/', empty parts dropped, joined by '\'.
  static std::string NormalisePath(const std::string& keyPath);

 private:
  static int AcquireWriteLock();
  static void ReleaseWriteLock(int lock);

  std::vector<ConfigKey> keys_;
};

// The folder of the store, ending in '/'; "" when no home folder is known.
std::string ConfigFolder();

}  // namespace tool
