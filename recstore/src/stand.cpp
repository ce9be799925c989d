// The read-only standards catalogue.
#include <cstring>
#include <string>

#include "recstore.h"
#include "store.h"
#include "vorlix/log_table.h"

void LoadStandName(StandListCallBack* callback) {
  if (callback == nullptr) return;
  recstore::CppSQLite3DBDll binding;
  DbConnection* db = nullptr;
  DbQuery* query = nullptr;
  try {
    db = binding.Open("stand.db", recstore::kStandKey);
    if (db == nullptr) return;
    // An empty catalogue still ends its list with the closing call.
    query = db->RunQuery("select * from stand ");
    while (query != nullptr && !query->AtEnd()) {
      StandEntry entry;
      memset(&entry, 0, sizeof(entry));
      entry.ID = query->ColumnInt("ID", 0);
      vorlix::CopyField(entry.Name, sizeof(entry.Name), query->ColumnText("standName"));
      callback->OnStand(&entry, 1);
      query->Advance();
    }
    callback->OnStand(nullptr, 0);
  } catch (CppSQLite3Exception& e) {
    WriteLog(vorlix::LogError, "%s %s %d", e.MessageText(), "LoadStandName", __LINE__);
  }
  if (query != nullptr) db->FreeQuery(query);
}

void LoadItemDataByStandName(char* out, int size, const char* analyte, const char* standName) {
  recstore::CppSQLite3DBDll binding;
  DbConnection* db = nullptr;
  DbQuery* query = nullptr;
  try {
    db = binding.Open("stand.db", recstore::kStandKey);
    if (db == nullptr) return;
    query = db->RunQuery(
        recstore::Format("select ID from stand where standName='%s'",
                         recstore::Quoted(standName != nullptr ? standName : "").c_str()).c_str());
    int standId = 0;
    while (query != nullptr && !query->AtEnd()) {
      standId = query->ColumnInt("ID", 0);  // the last row wins
      query->Advance();
    }
    if (query != nullptr) db->FreeQuery(query);
    query = nullptr;
    if (standId <= 0) return;

    query = db->RunQuery(
        recstore::Format("select itemData from standItem where standID=%d and analyte='%s'",
                         standId, recstore::Quoted(analyte != nullptr ? analyte : "").c_str())
            .c_str());
    while (query != nullptr && !query->AtEnd()) {
      if (out != nullptr && size > 0) {
        memset(out, 0, static_cast<size_t>(size));
        vorlix::CopyField(out, static_cast<size_t>(size), query->ColumnText("itemData"));
      }
      query->Advance();
    }
  } catch (CppSQLite3Exception& e) {
    WriteLog(vorlix::LogError, "%s %s %d", e.MessageText(), "LoadItemDataByStandName", __LINE__);
  }
  if (query != nullptr) db->FreeQuery(query);
}
