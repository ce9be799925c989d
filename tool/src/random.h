// Random bytes for identifiers and random texts.
#pragma once

#include <cstddef>

namespace tool {

// Fills `size` bytes from the kernel's random source (getrandom). Returns false only when the
// kernel cannot deliver them.
bool FillRandom(void* buffer, size_t size);

}  // namespace tool
