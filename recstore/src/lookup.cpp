// The lookup lists and their prefix completion.
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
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

// Runs the statement of a list and delivers its rows, then the closing call. A statement that
// yields no row delivers nothing at all, not even the closing call. A failure while listing
// logs, keeps what was delivered and sends no closing call.
void DeliverList(DbConnection* db, LoadInitCallBack* callback, int kind, const std::string& sql,
                 const char* function) {
  DbQuery* query = nullptr;
  try {
    query = db->RunQuery(sql.c_str());
    if (query == nullptr) return;
    if (kind == LookupMachineType) {
      WriteLog(vorlix::LogInfo, "%d %s Open Success emType=%d pthis=%d!", __LINE__, "InitData",
               kind, static_cast<int>(reinterpret_cast<intptr_t>(callback)));
    }
    while (!query->AtEnd()) {
      if (kind == LookupSampleType) {
        WriteLog(vorlix::LogInfo, "%d %s ModeSampleType=%d qdb.eof()!", __LINE__, "InitData", 4);
      }
      char text[128] = {};
      if (kind == LookupMachineType) {
        WriteLog(vorlix::LogInfo, "%d %s Open Success emType=%d info.sendData=%s!", __LINE__,
                 "InitData", kind, text);
      }
      vorlix::CopyField(text, sizeof(text), query->ColumnText(kLists[kind].column));
      if (kind == LookupMachineType) {
        WriteLog(vorlix::LogInfo, "%d %s Open Success emType=%d info.sendData=%s!", __LINE__,
                 "InitData", kind, text);
      }
      callback->OnListItem(kind, text, 0);
      query->Advance();
    }
    callback->OnListItem(kind, nullptr, 1);
    if (kind == LookupMachineType) {
      WriteLog(vorlix::LogInfo, "%d %s Open Success emType=%d pthis=%d!", __LINE__, "InitData",
               kind, static_cast<int>(reinterpret_cast<intptr_t>(callback)));
    }
  } catch (CppSQLite3Exception& e) {
    if (kind == LookupMachineType) {
      WriteLog(vorlix::LogError, "%s %s %d %s", "ModeMachineType error", "InitData", __LINE__,
               e.MessageText());
    } else {
      WriteLog(vorlix::LogError, "%s %s %d %s", "InitData list error", function, __LINE__,
               e.MessageText());
    }
  }
  if (query != nullptr) db->FreeQuery(query);
}

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The standards database's units, ahead of the record database's, on a second connection; no
// closing call. Failures are swallowed: the record database's units still follow. Returns false
// when there is no second connection, which ends the list.
bool DeliverStandUnits(recstore::CppSQLite3DBDll& binding, LoadInitCallBack* callback) {
  DbConnection* second = binding.TakeConnection();
  if (second == nullptr) return false;
  const std::string path = recstore::DbPath("stand.db");
  if (!FileExists(path)) return true;
  DbQuery* query = nullptr;
  try {
    second->OpenFile(path.c_str(), recstore::kStandKey);
    query = second->RunQuery("select * from standUnit ");
    if (query == nullptr) return true;
    while (!query->AtEnd()) {
      char text[128] = {};
      vorlix::CopyField(text, sizeof(text), query->ColumnText("unitName"));
      callback->OnListItem(LookupUnit, text, 0);
      query->Advance();
    }
  } catch (CppSQLite3Exception&) {
  }
  if (query != nullptr) second->FreeQuery(query);
  return true;
}

}  // namespace

void InitData(LoadInitCallBack* callback, int emType) {
  if (callback == nullptr || emType < 0 || emType > LookupMachineType) return;
  recstore::CppSQLite3DBDll binding;
  DbConnection* db = nullptr;
  try {
    db = binding.Open("item.db", recstore::kRecordKey);
  } catch (CppSQLite3Exception&) {
    return;
  }
  if (db == nullptr) return;
  if (emType == LookupUnit && !DeliverStandUnits(binding, callback)) return;
  DeliverList(db, callback, emType, kLists[emType].whole, "InitData");
}

void InitDataByName(LoadInitCallBack* callback, int emType, const char* prefix) {
  if (callback == nullptr || emType < 0 || emType > LookupMachineType) return;
  if (kLists[emType].prefix == nullptr) return;
  recstore::CppSQLite3DBDll binding;
  DbConnection* db = nullptr;
  try {
    db = binding.Open("item.db", recstore::kRecordKey);
  } catch (CppSQLite3Exception&) {
    WriteLog(vorlix::LogError, "%s %s %d", "InitData error", "InitDataByName", __LINE__);
    return;
  }
  if (db == nullptr) return;
  const std::string sql = recstore::Format(kLists[emType].prefix,
                                           recstore::Quoted(prefix != nullptr ? prefix : "").c_str());
  DeliverList(db, callback, emType, sql, "InitDataByName");
}
