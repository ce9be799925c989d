// The read-only standards catalogue.
#include <cstring>
#include <string>

#include "recstore.h"
#include "store.h"

void LoadStandName(StandListCallBack* callback) {
  if (callback == nullptr) return;
  recstore::RunEntry({"LoadStandName"}, [&](recstore::CppSQLite3DBDll& binding) {
    DbConnection* db = binding.OpenReadOnly("stand.db", recstore::kStandKey);
    if (db == nullptr) return;
    // An empty catalogue still ends its list with the closing call.
    recstore::Query query(db, "select * from stand ");
    // Each row is handed over alone with a count of 1. A throw inside this loop skips the closing
    // call, because RunEntry catches it outside the body.
    for (; query.HasRow(); query->Advance()) {
      // Zeroed so the name and any unset field carry no leftover bytes.
      StandEntry entry = {};
      entry.ID = query->ColumnInt("ID", 0);
      vorlix::CopyField(entry.Name, query->ColumnText("standName"));
      callback->OnStand(&entry, 1);
    }
    callback->OnStand(nullptr, 0);
  });
}

void LoadItemDataByStandName(char* out, int size, const char* analyte, const char* standName) {
  recstore::RunEntry({"LoadItemDataByStandName"}, [&](recstore::CppSQLite3DBDll& binding) {
    DbConnection* db = binding.OpenReadOnly("stand.db", recstore::kStandKey);
    if (db == nullptr) return;
    int standId = 0;
    {
      recstore::Query query(
          db, recstore::Format("select ID from stand where standName='%s'",
                               recstore::Quoted(standName != nullptr ? standName : "").c_str()));
      for (; query.HasRow(); query->Advance()) standId = query->ColumnInt("ID", 0);  // last wins
    }
    // An unknown stand name leaves standId at 0, so out is left untouched.
    if (standId <= 0) return;

    recstore::Query query(
        db, recstore::Format("select itemData from standItem where standID=%d and analyte='%s'",
                             standId, recstore::Quoted(analyte != nullptr ? analyte : "").c_str()));
    for (; query.HasRow(); query->Advance()) {
      if (out != nullptr && size > 0) {
        // Each row clears the whole buffer first, so with several matching rows out ends up
        // holding the last row's text.
        memset(out, 0, static_cast<size_t>(size));
        vorlix::CopyField(out, static_cast<size_t>(size), query->ColumnText("itemData"));
      }
    }
  });
}
