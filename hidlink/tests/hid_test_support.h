// Test support for the device access library and the device reader: scenario files for the
// simulated instrument, and the lines that the log component wrote.
#pragma once

#include <string>
#include <vector>

namespace hidtest {

// Writes `text` to <scratch folder>/<relativePath> (folders created). Returns the full path.
std::string WriteScratchFile(const std::string& relativePath, const std::string& text);

// Writes a scenario file and points VORLIX_HID_SIM at it for the next ConnectDevice.
void UseScenario(const std::string& text);

// One line of the log component's files: level word ("info", "error", ...) and text.
struct LogLine {
  std::string level;
  std::string text;
};

// Marks the current end of the log; Lines() returns only what was written after it.
class LogWatch {
 public:
  LogWatch();
  std::vector<LogLine> Lines() const;
  // Lines whose text contains `part`.
  std::vector<LogLine> Matching(const std::string& part) const;
  bool Contains(const std::string& part) const { return !Matching(part).empty(); }

 private:
  size_t start_;
};

}  // namespace hidtest
