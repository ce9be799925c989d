// Choice of the platform implementation, and the interface path text both share.
#include "platform.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "linux/hidraw_platform.h"
#include "sim/sim_platform.h"

namespace hidlink {

// An empty VORLIX_HID_SIM counts as unset and selects hidraw. The variable is read again on every
// call, so each call can choose a different platform.
std::unique_ptr<Platform> CurrentPlatform() {
  const char* scenario = getenv("VORLIX_HID_SIM");
  if (scenario != nullptr && *scenario != '\0') return MakeSimPlatform(scenario);
  return MakeHidrawPlatform();
}

std::string InterfacePath(uint16_t vendorId, uint16_t productId, const std::string& nodeName) {
  char head[32];
  // Unsigned 16-bit values give at most four hex digits, so the head is at most 22 characters and
  // fits the buffer.
  snprintf(head, sizeof(head), "hid#vid_%04x&pid_%04x#", vendorId, productId);
  std::string path = head + nodeName;
  // This lower-cases the node name as well. For example, 0xC242, 0x0201 and "hidraw3" give
  // "hid#vid_c242&pid_0201#hidraw3".
  for (char& c : path) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return path;
}

}  // namespace hidlink
