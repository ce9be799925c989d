// The lookup lists and their prefix completion.
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "recstore.h"
#include "store.h"
#include "vorlix/log_table.h"

namespace {

struct ListKind {
  const char* column;
  const char* whole;   // statement of the whole list
  const char* prefix;  // statement of the completion, nullptr when the list has none
};

const ListKind kLists[] = {
    {"Analyte", "select * from AnalyteTable ",
     "select * from AnalyteTable where Analyte like '%s%%'"},
    {"SampleNum", "select * from SampleNumTable ;",
     "select * from SampleNumTable where SampleNum like '%s%%'"},
    {"Uit", "select * from UitTable ", nullptr},
    {"SampleSource", "select * from SampleSourceTable ",
     "select * from SampleSourceTable where SampleSource like '%s%%'"},
    {"SampleType", "select * from SampleTypeTable ",
     "select * from SampleTypeTable where SampleType like '%s%%'"},
    {"MachineType", "select * from MachineTypeTable ",
     "select * from MachineTypeTable where MachineType like '%s%%'"},
};

// The failure line of a list: the model list keeps its own wording.
recstore::EntryFailure ListFailure(const char* entry, int kind) {
  if (kind == LookupMachineType) return {"InitData", "ModeMachineType error"};
  return {entry, "InitData list error"};
}

// Runs the statement of a list and delivers its rows, then the closing call. A statement that
// yields no row delivers nothing at all, not even the closing call. A failure while listing
// throws: what was delivered stays, and no closing call follows.
void DeliverList(DbConnection* db, LoadInitCallBack* callback, int kind, const std::string& sql) {
  recstore::Query query(db, sql);
  if (!query) return;
  const int self = static_cast<int>(reinterpret_cast<intptr_t>(callback));
  if (kind == LookupMachineType) {
    WriteLog(vorlix::LogInfo, "%d %s Open Success emType=%d pthis=%d!", __LINE__, "InitData",
             kind, self);
  }
  for (; query.HasRow(); query->Advance()) {
    if (kind == LookupSampleType) {
      WriteLog(vorlix::LogInfo, "%d %s ModeSampleType=%d qdb.eof()!", __LINE__, "InitData", 4);
    }
    char text[128] = {};
    if (kind == LookupMachineType) {
      WriteLog(vorlix::LogInfo, "%d %s Open Success emType=%d info.sendData=%s!", __LINE__,
               "InitData", kind, text);
    }
    vorlix::CopyField(text, query->ColumnText(kLists[kind].column));
    if (kind == LookupMachineType) {
      WriteLog(vorlix::LogInfo, "%d %s Open Success emType=%d info.sendData=%s!", __LINE__,
               "InitData", kind, text);
    }
    callback->OnListItem(kind, text, 0);
  }
  callback->OnListItem(kind, nullptr, 1);
  if (kind == LookupMachineType) {
    WriteLog(vorlix::LogInfo, "%d %s Open Success emType=%d pthis=%d!", __LINE__, "InitData",
             kind, self);
  }
}

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The standards database's units, ahead of the record database's, on a second connection; no
// closing call. A failure here costs only these units: it is logged as a warning and the record
// database's units still follow. Returns false when there is no second connection, which ends
// the list.
bool DeliverStandUnits(recstore::CppSQLite3DBDll& binding, LoadInitCallBack* callback) {
  DbConnection* second = binding.TakeConnection();
  if (second == nullptr) return false;
  const std::string path = recstore::DbPath("stand.db");
  if (!FileExists(path)) return true;
  try {
    second->OpenFileReadOnly(path.c_str(), recstore::kStandKey);
    recstore::Query query(second, "select * from standUnit ");
    for (; query.HasRow(); query->Advance()) {
      char text[128] = {};
      vorlix::CopyField(text, query->ColumnText("unitName"));
      callback->OnListItem(LookupUnit, text, 0);
    }
  } catch (const CppSQLite3Exception& e) {
    WriteLog(vorlix::LogWarn, "%s %s %d %s", "standard units skipped", "InitData", __LINE__,
             e.MessageText());
  }
  return true;
}

}  // namespace

void InitData(LoadInitCallBack* callback, int emType) {
  if (callback == nullptr || emType < 0 || emType > LookupMachineType) return;
  recstore::RunEntry(ListFailure("InitData", emType), [&](recstore::CppSQLite3DBDll& binding) {
    DbConnection* db = binding.Open("item.db", recstore::kRecordKey);
    if (db == nullptr) return;
    if (emType == LookupUnit && !DeliverStandUnits(binding, callback)) return;
    DeliverList(db, callback, emType, kLists[emType].whole);
  });
}

void InitDataByName(LoadInitCallBack* callback, int emType, const char* prefix) {
  if (callback == nullptr || emType < 0 || emType > LookupMachineType) return;
  if (kLists[emType].prefix == nullptr) return;
  const recstore::EntryFailure failure{"InitDataByName", "InitData error"};
  recstore::RunEntry(failure, [&](recstore::CppSQLite3DBDll& binding) {
    DbConnection* db = binding.Open("item.db", recstore::kRecordKey);
    if (db == nullptr) return;
    const std::string sql = recstore::Format(
        kLists[emType].prefix, recstore::Quoted(prefix != nullptr ? prefix : "").c_str());
    DeliverList(db, callback, emType, sql);
  });
}
