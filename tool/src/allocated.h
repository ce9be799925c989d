// Texts that the library allocates for a caller and releases on the caller's second call.
//
// Every allocated result (ListDirs, LoadFile, LoadFolder) is a malloc()ed, NUL-terminated text;
// the library frees it itself so callers never mix allocators across the library boundary.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

namespace tool {

// Release mode of an allocated result: when *result holds a text, frees it, nulls the pointer and
// returns true (the caller's call does nothing else).
inline bool ReleaseResult(char** result) {
  if (result == nullptr || *result == nullptr) return false;
  free(*result);
  *result = nullptr;
  return true;
}

// Stores a zero-terminated copy of `text` in *result; an empty text leaves *result null.
// Returns the text's length plus one, or 0 when nothing was stored.
inline int StoreResult(const std::string& text, char** result) {
  if (result == nullptr || text.empty()) return 0;
  char* copy = static_cast<char*>(malloc(text.size() + 1));
  if (copy == nullptr) return 0;
  memcpy(copy, text.c_str(), text.size() + 1);
  *result = copy;
  return static_cast<int>(text.size() + 1);
}

}  // namespace tool
