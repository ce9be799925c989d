// Text values of the per-user configuration store (see config_store.h).
#include <string>

#include "config_store.h"
#include "copy_out.h"
#include "tool.h"

namespace {
constexpr size_t kMaxConfigValue = 260;  // bytes, with the terminating NUL
}  // namespace

void ReadConfig(const char* keyPath, const char* valueName, char* out, int size) {
  if (out == nullptr || size <= 0) return;
  out[0] = '\0';
  if (keyPath == nullptr) return;
  const tool::ConfigStore store = tool::ConfigStore::Load();
  const tool::ConfigKey* key = store.Find(keyPath);
  if (key == nullptr) return;
  // A null name is the key's default (unnamed) value.
  const std::string* value = tool::ConfigStore::Get(*key, valueName != nullptr ? valueName : "");
  // Values are read through a 260-byte buffer: a longer one is refused, never cut.
  if (value != nullptr && value->size() < kMaxConfigValue) tool::CopyOut(*value, out, size);
}

bool SetConfig(const char* keyPath, const char* valueName, const char* value) {
  if (keyPath == nullptr) return false;
  return tool::ConfigStore::Update([&](tool::ConfigStore& store, bool* changed) {
    bool created = false;
    tool::ConfigKey& key = store.Open(keyPath, &created);
    *changed = created;
    if (value != nullptr) {
      const std::string name = valueName != nullptr ? valueName : "";
      const std::string* old = tool::ConfigStore::Get(key, name);
      if (old == nullptr || *old != value) {
        tool::ConfigStore::Set(key, name, value);
        *changed = true;
      }
    }
    return true;
  });
}
