// Writing a module's resource (see tool_resources.h) into a file.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tool.h"
#include "tool_resources.h"

namespace {

uint32_t Le32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void PutLe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Where the pixels start in a .bmp file made of a 14-byte file header and `dib`: after the info
// header, the palette and (for a plain info header with bit-field compression) the three masks.
// Data that does not start with a known info header gets the 54 of an unpaletted bitmap.
uint32_t PixelOffset(const unsigned char* dib, uint32_t size) {
  constexpr uint32_t kFileHeader = 14;
  if (size < 12) return kFileHeader + 40;
  const uint32_t headerSize = Le32(dib);
  if (headerSize == 12) {  // core header: 3-byte palette entries
    const uint16_t bits = Le16(dib + 10);
    const uint32_t colours = bits <= 8 ? 1u << bits : 0;
    return kFileHeader + 12 + colours * 3;
  }
  if (headerSize < 40 || headerSize > size || size < 40) return kFileHeader + 40;
  const uint16_t bits = Le16(dib + 14);
  const uint32_t compression = Le32(dib + 16);
  uint32_t colours = Le32(dib + 32);
  if (colours == 0 && bits <= 8) colours = 1u << bits;
  if (colours > (1u << 16)) return kFileHeader + 40;  // not a sane info header
  const uint32_t masks = (headerSize == 40 && (compression == 3 || compression == 6))
                             ? (compression == 3 ? 12 : 16)
                             : 0;
  return kFileHeader + headerSize + masks + colours * 4;
}

const VorlixResource* FindResource(void* module, int number, int type) {
  void* handle = module != nullptr ? module : dlopen(nullptr, RTLD_LAZY);
  const auto* table =
      static_cast<const VorlixResourceTable*>(dlsym(handle, VORLIX_RESOURCE_TABLE_SYMBOL));
  if (module == nullptr && handle != nullptr) dlclose(handle);
  if (table == nullptr || table->entries == nullptr) return nullptr;
  for (uint32_t i = 0; i < table->count; ++i) {
    const VorlixResource& entry = table->entries[i];
    if (entry.number == number && entry.type == type) return &entry;
  }
  return nullptr;
}

bool WriteAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// `visible` has no counterpart on Linux file systems (hidden files are a naming convention, and
// renaming the caller's file would lose it), so it does not change the result.
bool LoadFileFromRecources(void* module, int resourceNumber, int resourceType,
                           const char* filePath, bool visible) {
  if (filePath == nullptr || *filePath == '\0') return false;
  const VorlixResource* resource = FindResource(module, resourceNumber, resourceType);
  if (resource == nullptr || (resource->data == nullptr && resource->size > 0)) return false;
  int fd = open(filePath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  if (resourceType == kResourceBitmap) {
    unsigned char header[14] = {'B', 'M'};
    PutLe32(header + 2, resource->size + 14);  // the whole file
    PutLe32(header + 10, PixelOffset(resource->data, resource->size));
    ok = WriteAll(fd, header, sizeof(header));
  }
  if (ok && resource->size > 0) ok = WriteAll(fd, resource->data, resource->size);
  if (close(fd) != 0) ok = false;
  return ok;
}
