// A loadable module carrying resources, for the resource and version tests. Built with the
// SONAME libtoolfixture.so.3.1.4.1.
#include "tool_resources.h"

namespace {

const unsigned char kText[] = {'h', 'e', 'l', 'l', 'o', 0, 1, 2};

// A 2x2 24-bit bitmap: 40-byte info header, no palette, two rows of 8 bytes (6 + padding).
const unsigned char kBitmap24[] = {
    40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,
    0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0,
    0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};

// A 1x1 1-bit bitmap: info header, a two-colour palette, one row of 4 bytes.
const unsigned char kBitmap1[] = {
    40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 4, 0, 0, 0,
    0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 255, 255, 255, 0, 0x80, 0, 0, 0};

const VorlixResource kResources[] = {
    {101, 10, kText, sizeof(kText)},
    {102, kResourceBitmap, kBitmap24, sizeof(kBitmap24)},
    {103, kResourceBitmap, kBitmap1, sizeof(kBitmap1)},
};

}  // namespace

VORLIX_RESOURCE_TABLE = {3, kResources};
