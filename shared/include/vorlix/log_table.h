// LogTable and WriteLog: a deliverable's binding of the log component.
//
// The log component "log" has five entries, each taking one NUL-terminated text. Each
// deliverable binds them once for the process (Logs()), on first use (thread-safe); a missing
// library or entry leaves its slot null and the calls that need it silently do nothing. Logging
// never fails its caller, and the component itself is safe to call from several threads.
#pragma once

#include "vorlix/library.h"

namespace vorlix {

enum LogLevel : int {
  LogInfo = 0,
  LogDebug = 1,
  LogWarn = 2,
  LogError = 3,
};

using LogEntry = void (*)(const char* text);

#define VORLIX_LOG_ENTRIES(X) \
  X(LogEntry, CreateLog)      \
  X(LogEntry, Debug)          \
  X(LogEntry, Info)           \
  X(LogEntry, Warn)           \
  X(LogEntry, Error)
VORLIX_ENTRY_TABLE(LogEntries, "log", VORLIX_LOG_ENTRIES);

using LogTable = Binding<LogEntries>;

// The deliverable's process-wide table, bound on first use and released at process exit (or
// when the deliverable is unloaded).
const LogTable& Logs();

// Calls CreateLog(name) when it is bound.
void StartLog(const char* name);

}  // namespace vorlix

// Formats with printf rules into a zeroed 4096-byte buffer (longer lines are cut) and hands the
// text to the entry of `level` (0 Info, 1 Debug, 2 Warn, 3 Error). Another level, a formatting
// failure or a missing entry writes nothing.
void WriteLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
