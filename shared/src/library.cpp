// Run-time binding of the deliverables by name.
#include "vorlix/library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace vorlix {

std::string ProgramFolder() {
  char path[PATH_MAX];
  // The buffer keeps one byte spare, and the string is built from the returned length because
  // readlink writes no terminator; a failed read gives an empty folder.
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return std::string();
  std::string full(path, static_cast<size_t>(n));
  size_t slash = full.rfind('/');
  if (slash == std::string::npos) return std::string();
  return full.substr(0, slash + 1);
}

Library::Library(const char* name) {
  if (name == nullptr || *name == '\0') return;
  const std::string file = std::string("lib") + name + ".so";
  const std::string local = ProgramFolder() + "bin/" + file;
  // The bin/ copy is tried first. RTLD_NOW resolves every symbol at load, so a library with a
  // missing dependency fails here and not at its first call.
  handle_ = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
  // The bare file name lets dlopen's normal search find the library.
  if (handle_ == nullptr) handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

Library::~Library() {
  if (handle_ != nullptr) dlclose(handle_);
}

Library& Library::operator=(Library&& other) noexcept {
  // Without this check a self-move would close the handle and then keep it.
  if (this != &other) {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

void* Library::Symbol(const char* name) const {
  if (handle_ == nullptr || name == nullptr) return nullptr;
  return dlsym(handle_, name);
}

// Release stops the temporary's destructor from closing the handle; the caller frees it with
// FreeLibrary.
void* LoadLibraryByName(const char* name) { return Library(name).Release(); }

void FreeLibrary(void* handle) {
  if (handle != nullptr) dlclose(handle);
}

void* LookupSymbol(void* handle, const char* symbol) {
  if (handle == nullptr || symbol == nullptr) return nullptr;
  return dlsym(handle, symbol);
}

void BindEntries(void* handle, const EntryName* entries, int count) {
  for (int i = 0; i < count; ++i) {
    // Only empty slots are looked up, so a slot already filled keeps its entry.
    if (*entries[i].slot == nullptr) *entries[i].slot = LookupSymbol(handle, entries[i].name);
  }
}

}  // namespace vorlix
