// Field copying for the fixed-width records.
#include <langinfo.h>

#include <cstring>

#include "vorlix/records.h"

namespace vorlix {

namespace {

bool ProcessIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

}  // namespace

size_t CopyField(char* field, size_t width, const char* src) {
  if (field == nullptr || width == 0) return 0;
  if (src == nullptr) {
    field[0] = '\0';
    return 0;
  }
  size_t n = strnlen(src, width);
  if (n >= width) {
    n = width - 1;
    // Do not end inside a UTF-8 sequence: back off over continuation bytes to the lead byte.
    if (ProcessIsUtf8()) {
      const auto* s = reinterpret_cast<const unsigned char*>(src);
      if ((s[n] & 0xC0) == 0x80) {
        while (n > 0 && (s[n] & 0xC0) == 0x80) --n;
      }
    }
  }
  memcpy(field, src, n);
  field[n] = '\0';
  return n;
}

}  // namespace vorlix
