// The audit trail's entries for callers: the thread's source of changes, reading the trail,
// the deleted records and their restore.
#include <string>
#include <vector>

#include "audit.h"
#include "recstore.h"
#include "store.h"

namespace {

using recstore::audit::FieldSpec;
using recstore::audit::kFields;
using recstore::audit::Row;

// Hands one stored row to the callback: a whole-record row as its eight fields, a batch row as
// the rows of its records (only those of the record `only` when that is not 0).
void Deliver(AuditCallBack* callback, const Row& row, int only = 0) {
  if (row.field == recstore::audit::kRecordBatch) {
    std::vector<Row> records;
    if (recstore::audit::ExpandBatch(row, &records)) {
      for (const Row& record : records) {
        if (only == 0 || record.recordId == only) Deliver(callback, record);
      }
      return;
    }
  }
  AuditRow out = {};
  out.Seq = row.seq;
  out.ChangeTime = row.time.c_str();
  out.LoginName = row.login.c_str();
  out.ChangeKind = row.kind.c_str();
  out.ChangeSource = row.source.c_str();
  out.RecordID = row.recordId;
  if (row.field == recstore::audit::kWholeRecord) {
    TestRecord oldTexts = {}, newTexts = {};
    if (recstore::audit::UnpackRecord(row.oldText, &oldTexts) ||
        recstore::audit::UnpackRecord(row.newText, &newTexts)) {
      for (const FieldSpec& field : kFields) {
        const std::string oldText = recstore::audit::FieldText(oldTexts, field);
        const std::string newText = recstore::audit::FieldText(newTexts, field);
        out.Field = field.name;
        out.OldText = oldText.c_str();
        out.NewText = newText.c_str();
        callback->OnAuditRow(&out);
      }
      return;
    }
  }
  out.Field = row.field.c_str();
  out.OldText = row.oldText.c_str();
  out.NewText = row.newText.c_str();
  callback->OnAuditRow(&out);
}

// Runs a query over AuditTable and calls each(row) for its rows.
template <typename Each>
void ForEachRow(DbConnection* db, const std::string& sql, Each each) {
  DbQuery* query = db->RunQuery(sql.c_str());
  if (query == nullptr) return;
  try {
    while (!query->AtEnd()) {
      each(recstore::audit::RowAt(query));
      query->Advance();
    }
  } catch (...) {
    db->FreeQuery(query);
    throw;
  }
  db->FreeQuery(query);
}

// A "yyyy/MM/dd" bound as a condition on ChangeTime; "" when there is none.
std::string DayBound(const char* date, const char* op, const char* clock) {
  if (date == nullptr || date[0] == '\0') return "";
  return recstore::Format(" and ChangeTime %s '%s %s'", op, recstore::Quoted(date).c_str(), clock);
}

}  // namespace

void SetAuditSource(int source, const char* detail) {
  recstore::audit::SetSource(source, detail);
}

void ReadRecordHistory(AuditCallBack* callback, int id) {
  if (callback == nullptr) return;
  recstore::RunEntry({"ReadRecordHistory", nullptr, true}, [&](recstore::CppSQLite3DBDll& binding) {
    DbConnection* db = binding.Open("item.db", recstore::kRecordKey);
    if (db == nullptr) return;
    // The record's own rows, from the lookup table and among the last rows not in it yet,
    // and the batch row that may hold its add: the batch with the greatest first ID not above
    // the record's (batches take IDs in increasing runs).
    ForEachRow(db,
               recstore::Format(
                   "select * from AuditTable where Seq in (select Seq from AuditRecordTable "
                   "where RecordID=%d union select Seq from AuditTable where Seq>(select "
                   "coalesce(max(Seq),0) from AuditRecordTable) and RecordID=%d union select Seq "
                   "from (select Seq from AuditTable where Field='*batch' and RecordID<=%d order "
                   "by RecordID desc limit 1)) order by Seq;",
                   id, id, id),
               [&](const Row& row) { Deliver(callback, row, id); });
  });
}

void ReadAuditTrail(AuditCallBack* callback, const char* startDate, const char* endDate) {
  if (callback == nullptr) return;
  const std::string sql = "select * from AuditTable where 1" +
                          DayBound(startDate, ">=", "00:00:00") +
                          DayBound(endDate, "<=", "23:59:59") + " order by Seq;";
  recstore::RunEntry({"ReadAuditTrail", nullptr, true}, [&](recstore::CppSQLite3DBDll& binding) {
    DbConnection* db = binding.Open("item.db", recstore::kRecordKey);
    if (db == nullptr) return;
    ForEachRow(db, sql, [&](const Row& row) { Deliver(callback, row); });
  });
}

void ListDeletedRecords(AuditCallBack* callback) {
  if (callback == nullptr) return;
  // The last deletion of each record that is not stored now.
  const char* const sql =
      "select * from AuditTable where Seq in (select max(Seq) from AuditTable where "
      "ChangeKind='delete' group by RecordID) and RecordID not in (select ID from itemInfo) "
      "order by Seq;";
  recstore::RunEntry({"ListDeletedRecords", nullptr, true}, [&](recstore::CppSQLite3DBDll& binding) {
    DbConnection* db = binding.Open("item.db", recstore::kRecordKey);
    if (db == nullptr) return;
    ForEachRow(db, sql, [&](const Row& row) {
      TestRecord record = {};
      record.ID = row.recordId;
      if (!recstore::audit::UnpackRecord(row.oldText, &record)) return;
      AuditRow deletion = {};
      deletion.Seq = row.seq;
      deletion.ChangeTime = row.time.c_str();
      deletion.LoginName = row.login.c_str();
      deletion.ChangeKind = row.kind.c_str();
      deletion.ChangeSource = row.source.c_str();
      deletion.RecordID = row.recordId;
      deletion.Field = deletion.OldText = deletion.NewText = "";
      callback->OnDeletedRecord(&record, &deletion);
    });
  });
}

int RestoreRecord(DataCallBack* callback, int id) {
  if (id <= 0) return 0;
  int restored = 0;
  recstore::RunEntry({"RestoreRecord", nullptr, true}, [&](recstore::CppSQLite3DBDll& binding) {
    DbConnection* db = binding.Open("item.db", recstore::kRecordKey);
    if (db == nullptr) return;
    // All or nothing: the record and its "restore" row.
    recstore::Transaction transaction(db);
    recstore::audit::ChangeUnit change(db);
    TestRecord record = {};
    record.ID = id;
    bool found = false;
    TestRecord stored;
    if (!recstore::audit::ReadRecord(db, id, &stored)) {
      ForEachRow(db,
                 recstore::Format("select * from AuditTable where RecordID=%d and "
                                  "ChangeKind='delete' order by Seq desc limit 1;",
                                  id),
                 [&](const Row& row) { found = recstore::audit::UnpackRecord(row.oldText, &record); });
    }
    if (found) {
      std::string columns = "ID", values = std::to_string(id);
      for (const FieldSpec& field : kFields) {
        columns += std::string(",") + field.name;
        values += ",'" + recstore::Quoted(recstore::audit::FieldText(record, field).c_str()) + "'";
      }
      db->RunStatement(("insert into itemInfo(" + columns + ")values(" + values + ");").c_str());
      recstore::audit::Trail trail(db);
      trail.Restored(record);
      trail.Write();
      change.Keep();
    }
    transaction.Commit();  // after a failure the unit is undone first: nothing is committed
    if (!found) return;
    restored = id;
    if (callback != nullptr) callback->OnInserted(id);
  });
  return restored;
}
