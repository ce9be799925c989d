// Internal helpers shared by the utility library's sources.
#pragma once

#include <cstring>
#include <string>

namespace tool {

// Copy-out convention: a null buffer returns 0; a text that fits is copied with its NUL and its
// length returned; a text that does not fit leaves an empty text and returns 0.
inline int CopyOut(const std::string& text, char* out, int size) {
  if (out == nullptr || size <= 0) return 0;
  if (text.size() + 1 > static_cast<size_t>(size)) {
    out[0] = '\0';
    return 0;
  }
  memcpy(out, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}

// Converts UTF-8 source text into the process code page; returns the input unchanged when the
// code page is UTF-8 or the conversion is impossible.
std::string FromUtf8(const std::string& text);

}  // namespace tool
