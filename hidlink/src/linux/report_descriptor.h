// Report lengths from a HID report descriptor, as the HID class driver states them: the largest
// report of each direction in bytes plus the report number byte, 0 for a direction without
// reports.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hidlink {

struct ReportLengths {
  uint16_t input = 0;
  uint16_t output = 0;
  uint16_t feature = 0;
  uint16_t outputValues = 0;  // output main items that carry data (not constant)
  bool numbered = false;      // the descriptor assigns report numbers (Report ID items)
};

// Walks the descriptor's short and long items, following Report Size, Report Count, Report ID,
// Push and Pop. Returns false for a descriptor that ends inside an item or nests Push too deep;
// *out then holds what was read before the fault.
bool ParseReportDescriptor(const uint8_t* descriptor, size_t size, ReportLengths* out);

}  // namespace hidlink
