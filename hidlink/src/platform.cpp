// Choice of the platform implementation, and the interface path texts both share.
#include "platform.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "linux/hidraw_platform.h"
#include "sim/sim_platform.h"

namespace hidlink {

std::unique_ptr<Platform> CurrentPlatform() {
  const char* scenario = getenv("VORLIX_HID_SIM");
  if (scenario != nullptr && *scenario != '\0') return MakeSimPlatform(scenario);
  return MakeHidrawPlatform();
}

std::string InterfacePath(uint16_t vendorId, uint16_t productId, const std::string& node) {
  char head[32];
  snprintf(head, sizeof(head), "hid#vid_%04x&pid_%04x#", vendorId, productId);
  std::string path = head + node;
  for (char& c : path) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return path;
}

std::string NodeOfPath(const std::string& path) {
  size_t hash = path.rfind('#');
  if (hash == std::string::npos) return std::string();
  std::string node = path.substr(hash + 1);
  size_t slash = node.find('/');
  if (slash != std::string::npos) {
    std::string pipe = node.substr(slash + 1);
    for (char& c : pipe) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (pipe != "pipe_00" && pipe != "pipe_01") return std::string();
    node.resize(slash);
  }
  return node;
}

}  // namespace hidlink
