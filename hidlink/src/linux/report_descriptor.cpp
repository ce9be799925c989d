// HID report descriptor walking (HID 1.11, section 6.2.2).
#include "report_descriptor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace hidlink {

namespace {

// The global items the lengths depend on; Push and Pop save and restore all three together.
struct GlobalState {
  uint32_t reportSize = 0;   // bits per field
  uint32_t reportCount = 0;  // fields per main item
  uint32_t reportId = 0;
};

// Deeper Push nesting fails the parse, so the stack cannot grow without bound.
constexpr size_t kMaxPushDepth = 32;

// 64 bits give 8 bytes plus the report number byte, 9; 12 bits give 2 + 1 = 3. No bits means no
// report in that direction, length 0.
uint16_t ToLength(uint64_t bits) {
  if (bits == 0) return 0;
  uint64_t bytes = (bits + 7) / 8 + 1;  // the report number byte comes first
  return static_cast<uint16_t>(std::min<uint64_t>(bytes, 0xffff));
}

}  // namespace

bool ParseReportDescriptor(const uint8_t* d, size_t size, ReportLengths* out) {
  *out = ReportLengths();
  if (d == nullptr) return size == 0;
  GlobalState state;
  std::vector<GlobalState> stack;
  // Bits per report number and direction (0 input, 1 output, 2 feature).
  std::map<uint32_t, uint64_t> bits[3];
  bool ok = true;
  size_t i = 0;
  while (i < size) {
    const uint8_t prefix = d[i];
    if (prefix == 0xfe) {  // long item: size byte, tag byte, data
      if (i + 2 >= size) { ok = false; break; }
      size_t dataSize = d[i + 1];
      if (i + 3 + dataSize > size) { ok = false; break; }
      i += 3 + dataSize;
      continue;
    }
    // A size code of 3 means four data bytes. Prefix 0x75: size 1, type 1 (global), tag 7 (Report
    // Size).
    size_t dataSize = prefix & 0x03;
    if (dataSize == 3) dataSize = 4;
    if (i + 1 + dataSize > size) { ok = false; break; }
    uint32_t value = 0;
    for (size_t k = 0; k < dataSize; ++k) value |= static_cast<uint32_t>(d[i + 1 + k]) << (8 * k);
    const uint8_t type = (prefix >> 2) & 0x03;
    const uint8_t tag = prefix >> 4;
    i += 1 + dataSize;
    if (type == 0) {  // main item
      int direction = -1;
      if (tag == 0x8) direction = 0;
      else if (tag == 0x9) direction = 1;
      else if (tag == 0xb) direction = 2;
      if (direction >= 0) {
        // Bits add up per report number; a descriptor without Report ID items adds everything
        // under 0. Report Size 8 and Report Count 63 give 504 bits, a length of 64.
        bits[direction][state.reportId] +=
            static_cast<uint64_t>(state.reportSize) * state.reportCount;
        // Bit 0 clear marks a Data item rather than a Constant one.
        if (direction == 1 && (value & 0x01) == 0) ++out->outputValues;
      }
    } else if (type == 1) {  // global item
      switch (tag) {
        case 0x7: state.reportSize = value; break;
        case 0x9: state.reportCount = value; break;
        case 0x8:
          state.reportId = value;
          out->numbered = true;
          break;
        case 0xa:
          // This break leaves only the switch; the check after it ends the walk.
          if (stack.size() >= kMaxPushDepth) { ok = false; break; }
          stack.push_back(state);
          break;
        case 0xb:
          if (!stack.empty()) {
            state = stack.back();
            stack.pop_back();
          }
          break;
        default: break;
      }
      if (!ok) break;
    }
  }
  uint16_t* lengths[3] = {&out->input, &out->output, &out->feature};
  for (int direction = 0; direction < 3; ++direction) {
    uint64_t largest = 0;
    for (const auto& [id, count] : bits[direction]) largest = std::max(largest, count);
    *lengths[direction] = ToLength(largest);
  }
  // The lengths are filled in even on failure, from the items read before the error.
  return ok;
}

}  // namespace hidlink
