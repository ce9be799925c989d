// The shared binding type: loading by name from the program folder's bin/, binding entries from
// their table, missing libraries and entries, and the test seam.
#include <gtest/gtest.h>

#include "vorlix/library.h"
#include "vorlix/log_table.h"

namespace {

using vorlix::Binding;
using vorlix::LogEntry;

#define LOG_WITH_MISSING_ENTRY(X) X(LogEntry, Info) X(LogEntry, NoSuchEntry)
VORLIX_ENTRY_TABLE(LogWithMissingEntry, "log", LOG_WITH_MISSING_ENTRY);

#define ABSENT_ENTRIES(X) X(LogEntry, Info)
VORLIX_ENTRY_TABLE(AbsentLibrary, "NoSuchLibrary", ABSENT_ENTRIES);

TEST(Binding, BindsEveryEntryOfItsTableByName) {
  const Binding<vorlix::LogEntries> logs;
  ASSERT_TRUE(logs.IsLoaded());
  EXPECT_EQ(vorlix::LogEntries::kCount, 5);
  for (LogEntry entry : {logs->CreateLog, logs->Debug, logs->Info, logs->Warn, logs->Error}) {
    EXPECT_NE(entry, nullptr);
  }
  // The same shared object as the process-wide table: one copy of the component per process.
  EXPECT_EQ(logs->Info, vorlix::Logs()->Info);
}

TEST(Binding, MissingLibrariesAndEntriesAreNull) {
  const Binding<LogWithMissingEntry> partial;
  EXPECT_TRUE(partial.IsLoaded());
  EXPECT_NE(partial->Info, nullptr);
  EXPECT_EQ(partial->NoSuchEntry, nullptr);

  const Binding<AbsentLibrary> absent;
  EXPECT_FALSE(absent.IsLoaded());
  EXPECT_EQ(absent->Info, nullptr);

  const Binding<vorlix::LogEntries> unbound(vorlix::kNoLibrary);
  EXPECT_FALSE(unbound.IsLoaded());
  EXPECT_EQ(unbound->Error, nullptr);
}

std::string g_seen;
void RecordingInfo(const char* text) { g_seen += text; }

TEST(Binding, ReplaceEntryIsTheSeamForFakes) {
  Binding<vorlix::LogEntries> logs;
  const LogEntry real = logs->Info;
  EXPECT_EQ(logs.ReplaceEntry(&vorlix::LogEntries::Info, &RecordingInfo), real);
  logs->Info("through the fake");
  EXPECT_EQ(g_seen, "through the fake");
  EXPECT_EQ(logs->Warn, vorlix::Logs()->Warn) << "other entries stay bound";

  // A moved binding keeps its entries and library; the source is left empty.
  Binding<vorlix::LogEntries> moved = std::move(logs);
  EXPECT_TRUE(moved.IsLoaded());
  EXPECT_EQ(moved->Info, &RecordingInfo);
}

}  // namespace
