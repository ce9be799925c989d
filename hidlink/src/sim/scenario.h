// Scenario files of the simulated instrument: which instruments are attached, what they store
// and which faults they inject. The format is described in hidlink/sim/README.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hidlink::sim {

// One stored result as the instrument keeps it.
struct StoredResult {
  uint16_t year = 0;
  uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
  float value = 0.0f;
  uint8_t sample = 0;  // sample number
  uint8_t source = 0;  // sample source number
  uint8_t type = 0;    // sample type code (list 3)
  uint8_t unit = 0;    // unit code (list 4), sent by model 0101 only
  uint8_t item = 0;    // item code (list 5)
  uint8_t flag = 0;    // code into list 1
};

// One simulated instrument.
struct Instrument {
  uint16_t vendorId = 0xc242;
  uint16_t productId = 0;
  std::string info;          // device information (0x03 answer), at most 24 bytes go out
  std::string name;          // device name (0x01 answer)
  std::string serial, manufacturer, product;  // USB strings
  int reportSize = 64;       // input report bytes after the report number byte
  uint16_t value11 = 0;      // 0x11 answer
  uint16_t value12 = 0;      // 0x12 answer
  int count = -1;            // announced results; -1: the number of stored results
  int delayMs = 0;           // from a command to its answer
  std::vector<int> badChecksum;  // command numbers (from 1, per connection) answered with a bad checksum
  std::vector<int> noAnswer;     // command numbers that get no answer
  int unplugAt = 0;          // command number at which the device is unplugged; 0 never
  int unplugInReadAt = 0;    // command number while whose answer is awaited it is unplugged; 0 never
  int stallAt = 0;           // command number from which nothing is answered; 0 never
  std::vector<int> countByRead;  // announced count on the 1st, 2nd, ... connection; the last repeats
  std::vector<StoredResult> results;
};

struct Scenario {
  std::vector<Instrument> instruments;
};

// Reads a scenario file. On failure returns false with a message naming the line.
bool LoadScenario(const std::string& path, Scenario* out, std::string* error);

// Parses scenario text (the file's contents).
bool ParseScenario(const std::string& text, Scenario* out, std::string* error);

}  // namespace hidlink::sim
