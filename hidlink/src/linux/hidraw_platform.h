// The HID platform on Linux: hidraw nodes found through libudev.
#pragma once

#include <memory>

#include "platform.h"

namespace hidlink {

std::unique_ptr<Platform> MakeHidrawPlatform();

}  // namespace hidlink
