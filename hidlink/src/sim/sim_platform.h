// The HID platform of the simulated instrument, chosen when VORLIX_HID_SIM names a scenario file.
//
// Every platform object reads the scenario afresh, so a changed file or variable takes effect at
// the next ConnectDevice. Each open node is one connection with its own command counter (faults
// are counted per connection) and its own queue of answers.
#pragma once

#include <memory>
#include <string>

#include "platform.h"

namespace hidlink {

std::unique_ptr<Platform> MakeSimPlatform(const std::string& scenarioPath);

}  // namespace hidlink
