// The record database's schema, created at start, and the library's load-time set-up.
#include "audit.h"
#include "store.h"
#include "recstore.h"
#include "vorlix/log_table.h"
#include "vorlix/tool_table.h"

namespace {

// The schema, run in this order on every start. On an existing database the first statement
// fails and ends the sequence, so a database is only ever created whole.
const char* const kSchema[] = {
    "create table itemInfo(ID INTEGER primary key AUTOINCREMENT, Analyte TEXT, SampleNum TEXT,"
    "CheckData TEXT ,Unit TEXT,CheckTime TEXT,SampleSource TEXT,SampleType TEXT,MachineType "
    "TEXT);",
    "create table AnalyteTable(ID INTEGER primary key AUTOINCREMENT, Analyte TEXT);",
    "create table SampleNumTable(ID INTEGER primary key AUTOINCREMENT, SampleNum TEXT);",
    "create table SampleSourceTable(ID INTEGER primary key AUTOINCREMENT, SampleSource TEXT);",
    "create table UitTable(ID INTEGER primary key AUTOINCREMENT, Uit TEXT);",
    "create table SampleTypeTable(ID INTEGER primary key AUTOINCREMENT, SampleType TEXT);",
    "create table MachineTypeTable(ID INTEGER primary key AUTOINCREMENT, MachineType TEXT);",
};

// Indexes that keep the store fast as the history grows: value look-ups of the lookup upkeep
// (exact, binary collation), prefix completion (LIKE is case-insensitive, so it needs NOCASE
// indexes), searches by item and day range, by sample index and by day range, and the check
// whether an instrument result is stored already (AddDataIfNew). They only
// add to the specified tables, so databases written before stay valid; each is created on its
// own, and one whose table is missing is simply skipped.
const char* const kIndexes[] = {
    "create index if not exists itemInfo_Analyte_CheckTime on itemInfo(Analyte, CheckTime);",
    "create index if not exists itemInfo_SampleNum on itemInfo(SampleNum);",
    "create index if not exists itemInfo_CheckTime on itemInfo(CheckTime);",
    "create index if not exists itemInfo_Record on itemInfo(CheckTime, SampleNum, Analyte, MachineType);",
    "create index if not exists AnalyteTable_Analyte on AnalyteTable(Analyte);",
    "create index if not exists AnalyteTable_Analyte_nocase on AnalyteTable(Analyte COLLATE NOCASE);",
    "create index if not exists SampleNumTable_SampleNum on SampleNumTable(SampleNum);",
    "create index if not exists SampleNumTable_SampleNum_nocase on SampleNumTable(SampleNum COLLATE NOCASE);",
    "create index if not exists SampleSourceTable_SampleSource on SampleSourceTable(SampleSource);",
    "create index if not exists SampleSourceTable_SampleSource_nocase on SampleSourceTable(SampleSource COLLATE NOCASE);",
    "create index if not exists UitTable_Uit on UitTable(Uit);",
    "create index if not exists SampleTypeTable_SampleType on SampleTypeTable(SampleType);",
    "create index if not exists SampleTypeTable_SampleType_nocase on SampleTypeTable(SampleType COLLATE NOCASE);",
    "create index if not exists MachineTypeTable_MachineType on MachineTypeTable(MachineType);",
    "create index if not exists MachineTypeTable_MachineType_nocase on MachineTypeTable(MachineType COLLATE NOCASE);",
};

// The table an index statement names: the word before the '(' of the column list.
std::string IndexedTable(const char* statement) {
  const std::string text = statement;
  const size_t open = text.find('(');
  const size_t on = text.rfind(" on ", open);
  return text.substr(on + 4, open - on - 4);
}

// The log binding is filled when the library is loaded, before any caller's thread can use it.
__attribute__((constructor)) void OnLibraryLoad() { vorlix::StartLog("Recstore"); }

}  // namespace

void InitSearch() {
  const std::string folder = recstore::DbFolder();
  if (vorlix::Tools()->CreateDirs != nullptr) vorlix::Tools()->CreateDirs(folder.c_str());

  // A database that cannot be opened is a failure; the schema's first statement failing is how
  // every start after the first ends the schema sequence, and is only noted.
  recstore::RunEntry({"InitSearch", "InitSearch open error"}, [](recstore::CppSQLite3DBDll& binding) {
    DbConnection* db = binding.Open("item.db", recstore::kRecordKey);
    if (db == nullptr) return;
    try {
      for (const char* statement : kSchema) db->RunStatement(statement);
    } catch (const CppSQLite3Exception& e) {
      WriteLog(vorlix::LogInfo, "%d %s Create %s", __LINE__, "InitSearch", e.MessageText());
    }
    for (const char* statement : kIndexes) {
      // A table missing from a database written by other means has nothing to index.
      if (db->TableExists(IndexedTable(statement).c_str())) db->RunStatement(statement);
    }
    recstore::audit::EnsureTables(db);
  });
}
