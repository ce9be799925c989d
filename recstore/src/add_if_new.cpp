// AddDataIfNew: adding a record read from the instrument only when no stored record equals it.
//
// The instrument hands out its whole memory on every reading, so the same result arrives again
// and again; a record is the same result when all eight texts are equal. The check is one
// indexed look-up (index itemInfo_Record, created by InitSearch, leads with the time, the sample
// index, the item and the model, which together almost always single out one row), and it runs
// in the same write transaction as the add, so two callers can never both add one record.
#include <string>

#include "audit.h"
#include "recstore.h"
#include "store.h"

namespace {

const recstore::EntryFailure kFailure{"AddDataIfNew", nullptr, true};

// The ID of a stored record equal to `record` in all eight texts, or 0.
int FindEqual(DbConnection* db, const TestRecord& record) {
  std::string sql = "select ID from itemInfo where ";
  for (const vorlix::RecordFieldInfo& info : vorlix::kRecordFields) {
    if (info.field != vorlix::kRecordFields[0].field) sql += " and ";
    sql += recstore::Format("%s='%s'", info.name,
                            recstore::Quoted(vorlix::FieldText(record, info.field).c_str()).c_str());
  }
  sql += " limit 1;";
  recstore::Query found(db, sql);
  return found.HasRow() ? found->ColumnInt("ID", 0) : 0;
}

}  // namespace

int AddDataIfNew(TestRecord* record) {
  if (record == nullptr) return AddFailed;
  int outcome = AddFailed;
  recstore::RunEntry(kFailure, [&](recstore::CppSQLite3DBDll& binding) {
    DbConnection* db = binding.Open("item.db", recstore::kRecordKey);
    if (db == nullptr) return;
    recstore::Transaction transaction(db);
    recstore::audit::Trail trail(db);
    const int stored = FindEqual(db, *record);
    if (stored != 0) {
      transaction.Commit();
      record->ID = stored;
      outcome = AlreadyStored;
      return;
    }
    const int id = recstore::InsertRecord(db, trail, *record);
    transaction.Commit();
    record->ID = id;
    outcome = AddedNew;
  });
  if (outcome == AddFailed) record->ID = 0;
  return outcome;
}
