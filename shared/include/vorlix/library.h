// Loading deliverables by name at run time, and binding their entries from one table.
//
// A library called "Name" is the shared object libName.so. It is looked up first in the bin/
// folder of the program folder, then by the dynamic loader's normal search, and opened with
// RTLD_NOW | RTLD_LOCAL. The program folder is the folder of the running executable (from
// /proc/self/exe), ending in '/'.
//
// Every client of a library is a list of its entries, written once as an X-macro
// X(type, name) and turned into a table struct by VORLIX_ENTRY_TABLE:
//
//   #define VORLIX_LOG_ENTRIES(X) X(LogEntry, CreateLog) X(LogEntry, Debug) ...
//   VORLIX_ENTRY_TABLE(LogEntries, "log", VORLIX_LOG_ENTRIES);
//   vorlix::Binding<LogEntries> logs;          // loads liblog.so and binds every entry
//   if (logs->Info != nullptr) logs->Info("text");
//
// A Binding owns its library: the library is released when the binding is destroyed, and the
// entries it handed out must not be called afterwards. An entry the library does not export,
// or every entry of a library that cannot be loaded, is null; callers check before calling.
// Entries are read through the binding (operator->) and never written, except through the one
// test seam ReplaceEntry. A binding is read-only after construction, so several threads may read
// one at once.
#pragma once

#include <string>
#include <utility>

namespace vorlix {

// The folder of the running executable, ending in '/'; empty if it cannot be determined.
std::string ProgramFolder();

// One loaded shared object, released on destruction. Move-only.
class Library {
 public:
  Library() = default;
  // Loads libName.so (bin/ of the program folder first, then the normal search). A name that is
  // empty or cannot be loaded leaves the object empty.
  explicit Library(const char* name);
  ~Library();
  Library(Library&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Library& operator=(Library&& other) noexcept;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool IsLoaded() const { return handle_ != nullptr; }
  // The dlopen() handle, for entries that take a module; null when empty.
  void* Handle() const { return handle_; }
  // The address of an exported symbol; null when the object is empty or lacks the name.
  void* Symbol(const char* name) const;
  // Gives up ownership: returns the handle and leaves the object empty.
  void* Release() { return std::exchange(handle_, nullptr); }
  template <typename Fn>
  Fn Entry(const char* name) const {
    return reinterpret_cast<Fn>(Symbol(name));
  }

 private:
  void* handle_ = nullptr;
};

// Tag for a binding that loads nothing (every entry null), as a library missing from bin/ gives.
struct NoLibrary {};
inline constexpr NoLibrary kNoLibrary{};

// A library bound through its entry table (a struct made by VORLIX_ENTRY_TABLE).
template <class Entries>
class Binding {
 public:
  // Loads Entries::kLibrary and binds every entry it exports.
  Binding() : library_(Entries::kLibrary) { entries_.BindFrom(library_); }
  explicit Binding(NoLibrary) {}
  Binding(Binding&&) noexcept = default;
  Binding& operator=(Binding&&) noexcept = default;
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;

  bool IsLoaded() const { return library_.IsLoaded(); }
  const Library& library() const { return library_; }
  const Entries& operator*() const { return entries_; }
  const Entries* operator->() const { return &entries_; }

  // Test seam, the only way to change an entry: puts `replacement` into the slot (for example
  // a fake that records its calls and forwards to the returned original) for the rest of this
  // binding's life. Not for product code; not safe while another thread calls the entry.
  template <typename Fn>
  Fn ReplaceEntry(Fn Entries::*slot, Fn replacement) {
    return std::exchange(entries_.*slot, replacement);
  }

 private:
  Library library_;   // declared first: released after the entries
  Entries entries_;   // null until bound
};

}  // namespace vorlix

#define VORLIX_ENTRY_FIELD_(type, name) type name = nullptr;
#define VORLIX_ENTRY_BIND_(type, name) name = library.template Entry<type>(#name);
#define VORLIX_ENTRY_COUNT_(type, name) +1

// Defines struct `Table` with one function-pointer member per X(type, name) of LIST, the library
// name, the number of entries, and BindFrom, which looks every entry up by its name.
#define VORLIX_ENTRY_TABLE(Table, libraryName, LIST)                     \
  struct Table {                                                          \
    static constexpr const char* kLibrary = libraryName;                  \
    static constexpr int kCount = 0 LIST(VORLIX_ENTRY_COUNT_);            \
    LIST(VORLIX_ENTRY_FIELD_)                                             \
    void BindFrom(const ::vorlix::Library& library) { LIST(VORLIX_ENTRY_BIND_) } \
  }

namespace vorlix {

// Kept for the program and the device reader until they bind through Binding; new code uses
// Library and Binding.
void* LoadLibraryByName(const char* name);
void FreeLibrary(void* handle);
void* LookupSymbol(void* handle, const char* symbol);
struct EntryName {
  void** slot;
  const char* name;
};
void BindEntries(void* handle, const EntryName* entries, int count);

}  // namespace vorlix
