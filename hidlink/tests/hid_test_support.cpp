// Scenario files and log reading for the tests.
#include "hid_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "program_folder.h"

namespace fs = std::filesystem;

namespace hidtest {

namespace {

// The log component writes one file per log name under the program folder's log/; the tests
// never switch names, so all their lines are in one file.
std::string LogContent() {
  std::error_code ec;
  fs::path folder = fs::path(vorlix::testing::ScratchFolder()) / "log";
  std::string content;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().extension() != ".log") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    content += text.str();
  }
  return content;
}

// "<date> <time> [level] [thread] text" into level and text.
LogLine Split(const std::string& line) {
  LogLine out;
  size_t open = line.find('[');
  size_t close = open == std::string::npos ? open : line.find(']', open);
  if (close == std::string::npos) {
    out.text = line;
    return out;
  }
  out.level = line.substr(open + 1, close - open - 1);
  size_t thread = line.find("] ", line.find('[', close));
  out.text = thread == std::string::npos ? line.substr(close + 2) : line.substr(thread + 2);
  return out;
}

}  // namespace

std::string WriteScratchFile(const std::string& relativePath, const std::string& text) {
  fs::path path = fs::path(vorlix::testing::ScratchFolder()) / relativePath;
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return path.string();
}

void UseScenario(const std::string& text) {
  static int counter = 0;
  std::string path = WriteScratchFile("sim/test" + std::to_string(++counter) + ".scenario", text);
  setenv("VORLIX_HID_SIM", path.c_str(), 1);
}

LogWatch::LogWatch() : start_(LogContent().size()) {}

std::vector<LogLine> LogWatch::Lines() const {
  std::string content = LogContent();
  std::vector<LogLine> lines;
  if (content.size() <= start_) return lines;
  std::istringstream in(content.substr(start_));
  std::string line;
  while (std::getline(in, line)) lines.push_back(Split(line));
  return lines;
}

std::vector<LogLine> LogWatch::Matching(const std::string& part) const {
  std::vector<LogLine> found;
  for (LogLine& line : Lines()) {
    if (line.text.find(part) != std::string::npos) found.push_back(std::move(line));
  }
  return found;
}

}  // namespace hidtest
