// Random bytes from the kernel; no seeding, so two calls in the same second differ.
#include "random.h"

#include <sys/random.h>

#include <cerrno>

namespace tool {

bool FillRandom(void* buffer, size_t size) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    ssize_t n = getrandom(bytes, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace tool
