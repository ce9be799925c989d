// The log component: one rotating file per log name under the program folder's log/.
//
// Loggers are created on first use of a name and kept for the process; the current target is
// swapped under a mutex, and spdlog's _mt sinks serialise the writes of several threads.
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "log_component.h"
#include "vorlix/library.h"

namespace {

constexpr size_t kMaxFileBytes = 5 * 1024 * 1024;  // rotate at 5 MiB
constexpr size_t kMaxFiles = 3;                     // keep name.log and name.1.log .. name.3.log

struct LogState {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<spdlog::logger>> loggers;
  std::shared_ptr<spdlog::logger> current;
};

LogState& State() {
  static LogState state;
  return state;
}

// A name becomes one file name: folder separators and empty names are not allowed through.
std::string FileNameFor(const char* name) {
  std::string clean = name != nullptr ? name : "";
  for (char& c : clean) {
    if (c == '/' || c == '\\') c = '_';
  }
  if (clean.empty() || clean == "." || clean == "..") clean = "vorlix";
  return clean;
}

std::shared_ptr<spdlog::logger> LoggerFor(LogState& state, const std::string& name) {
  auto found = state.loggers.find(name);
  if (found != state.loggers.end()) return found->second;
  std::shared_ptr<spdlog::logger> logger;
  try {
    std::string path = vorlix::ProgramFolder() + "log/" + name + ".log";
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path, kMaxFileBytes,
                                                                        kMaxFiles);
    logger = std::make_shared<spdlog::logger>(name, sink);
    logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] [%t] %v");
    logger->set_level(spdlog::level::trace);
    logger->flush_on(spdlog::level::trace);
  } catch (const std::exception&) {
    logger = nullptr;  // unwritable folder: drop lines, retry on the next CreateLog
    return logger;
  }
  state.loggers.emplace(name, logger);
  return logger;
}

std::shared_ptr<spdlog::logger> Current() {
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (!state.current) state.current = LoggerFor(state, "vorlix");
  return state.current;
}

void Write(spdlog::level::level_enum level, const char* text) {
  if (text == nullptr) return;
  auto logger = Current();
  if (!logger) return;
  try {
    logger->log(level, "{}", text);
  } catch (const std::exception&) {
    // a full disk or a vanished folder must not reach the caller
  }
}

}  // namespace

void CreateLog(const char* name) {
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  auto logger = LoggerFor(state, FileNameFor(name));
  if (logger) state.current = logger;
}

void Debug(const char* text) { Write(spdlog::level::debug, text); }
void Info(const char* text) { Write(spdlog::level::info, text); }
void Warn(const char* text) { Write(spdlog::level::warn, text); }
void Error(const char* text) { Write(spdlog::level::err, text); }
