// Resources carried by a module, for the utility library's LoadFileFromRecources.
//
// A shared object (or the program) that carries resources exports one table under the symbol
// name "VorlixResources"; LoadFileFromRecources looks that symbol up in the module handle it is
// given (dlsym) and writes the entry of the requested number and type into a file. The table and
// the data it points to must stay valid while the module is loaded (static storage).
//
//   static const unsigned char kLogo[] = {...};
//   static const VorlixResource kResources[] = {{101, kResourceBitmap, kLogo, sizeof(kLogo)}};
//   VORLIX_RESOURCE_TABLE = {1, kResources};
//
// Type numbers are the module's own, except kResourceBitmap: such an entry holds a device-
// independent bitmap without its file header (an info header, the palette, the pixels), and the
// file written from it is a complete .bmp file.
#pragma once

#include <cstdint>

struct VorlixResource {
  int32_t number;              // the resource's number within its type
  int32_t type;                // the resource's type number
  const unsigned char* data;   // its bytes
  uint32_t size;               // their count
};

struct VorlixResourceTable {
  uint32_t count;                  // entries in `entries`
  const VorlixResource* entries;   // the resources, in any order
};

constexpr int32_t kResourceBitmap = 2;

#define VORLIX_RESOURCE_TABLE_SYMBOL "VorlixResources"
#define VORLIX_RESOURCE_TABLE \
  extern "C" __attribute__((visibility("default"))) const VorlixResourceTable VorlixResources
