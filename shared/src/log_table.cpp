// The deliverable's binding of the log component.
#include <cstdarg>
#include <cstdio>

#include "vorlix/library.h"
#include "vorlix/log_table.h"

namespace vorlix {

LogTable::~LogTable() {
  CreateLog = Debug = Info = Warn = Error = nullptr;
  FreeLibrary(module);
  module = nullptr;
}

void LogTable::Bind() {
  if (module == nullptr) module = LoadLibraryByName("log");
  const EntryName names[] = {
      {reinterpret_cast<void**>(&CreateLog), "CreateLog"},
      {reinterpret_cast<void**>(&Debug), "Debug"},
      {reinterpret_cast<void**>(&Info), "Info"},
      {reinterpret_cast<void**>(&Warn), "Warn"},
      {reinterpret_cast<void**>(&Error), "Error"},
  };
  BindEntries(module, names, static_cast<int>(sizeof(names) / sizeof(names[0])));
}

LogTable& Logs() {
  static LogTable table;
  static bool bound = (table.Bind(), true);
  (void)bound;
  return table;
}

void StartLog(const char* name) {
  LogTable& logs = Logs();
  if (logs.CreateLog != nullptr) logs.CreateLog(name);
}

}  // namespace vorlix

void WriteLog(int level, const char* format, ...) {
  vorlix::LogTable& logs = vorlix::Logs();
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
  int n = vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  if (n < 0) return;
  entry(line);
}
