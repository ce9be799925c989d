// Loading deliverables by name at run time.
//
// A library called "Name" is the shared object libName.so. It is looked up first in the bin/
// folder of the program folder, then by the dynamic loader's normal search. The program folder is
// the folder of the running executable (from /proc/self/exe), ending in '/'.
#pragma once

#include <string>

namespace vorlix {

// The folder of the running executable, ending in '/'; empty if it cannot be determined.
std::string ProgramFolder();

// dlopen()s libName.so (bin/ first, then the normal search) with RTLD_NOW | RTLD_LOCAL.
// Returns nullptr when neither can be loaded. Release with FreeLibrary.
void* LoadLibraryByName(const char* name);

// dlclose()s a handle from LoadLibraryByName; nullptr is ignored.
void FreeLibrary(void* handle);

// dlsym() that returns nullptr for a null handle.
void* LookupSymbol(void* handle, const char* symbol);

// Binds every entry of a table of function pointers from `handle`. Each slot is looked up by its
// name only while it is still empty; a missing name leaves the slot null.
struct EntryName {
  void** slot;
  const char* name;
};
void BindEntries(void* handle, const EntryName* entries, int count);

}  // namespace vorlix
