// The deliverable's binding of the log component.
#include "vorlix/log_table.h"

#include <cstdarg>
#include <cstdio>

namespace vorlix {

// Constructed once, on the first call; every later call returns the same table.
const LogTable& Logs() {
  static const LogTable table;
  return table;
}

// Does nothing when the library gives no CreateLog entry.
void StartLog(const char* name) {
  const LogTable& logs = Logs();
  if (logs->CreateLog != nullptr) logs->CreateLog(name);
}

}  // namespace vorlix

// Picks the entry for the level, formats the message and passes it on; an unknown level, an
// unbound entry or a null format writes nothing.
void WriteLog(int level, const char* format, ...) {
  const vorlix::LogEntries& logs = *vorlix::Logs();
  vorlix::LogEntry entry = nullptr;
  switch (level) {
    case vorlix::LogInfo: entry = logs.Info; break;
    case vorlix::LogDebug: entry = logs.Debug; break;
    case vorlix::LogWarn: entry = logs.Warn; break;
    case vorlix::LogError: entry = logs.Error; break;
    default: return;
  }
  if (entry == nullptr || format == nullptr) return;
  char line[4096] = {};
  va_list args;
  va_start(args, format);
  // A message longer than 4095 bytes is cut to fit; only a negative n, a formatting failure, stops
  // the write.
  int n = vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  if (n < 0) return;
  entry(line);
}
