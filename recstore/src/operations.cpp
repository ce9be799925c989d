// Adding, revising and deleting records, with the upkeep of the six lookup lists.
//
// One operation runs in one write transaction: the lookup values and the record are committed
// together with a single sync, and a record whose add returned is on disk. As before, lookup
// values stored ahead of a failure stay stored: a failure commits what was done, and only when
// that commit fails too is the transaction rolled back. The record change itself and its audit
// rows form one unit after the lookup upkeep (audit::ChangeUnit): a failure undoes both, so no
// change is stored without its audit rows and no audit row without its change.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "audit.h"
#include "recstore.h"
#include "store.h"

namespace {

using vorlix::RecordField;

struct LookupStatement {
  RecordField field;
  const char* select;  // finds the value
  const char* insert;  // adds the value
};

const LookupStatement kLookups[] = {
    {RecordField::Analyte, "select * from AnalyteTable where Analyte='%s'; ",
     "insert into  AnalyteTable(Analyte)values('%s'); "},
    {RecordField::SampleNum, "select * from SampleNumTable where SampleNum='%s';",
     "insert into  SampleNumTable(SampleNum)values('%s'); "},
    {RecordField::Unit, "select * from UitTable where Uit='%s';",
     "insert into  UitTable(Uit)values('%s'); "},
    {RecordField::SampleSource, "select * from SampleSourceTable where SampleSource='%s' ;",
     "insert into  SampleSourceTable(SampleSource)values('%s'); "},
    {RecordField::SampleType, "select * from SampleTypeTable where SampleType='%s';",
     "insert into  SampleTypeTable(SampleType)values('%s'); "},
    {RecordField::MachineType, "select * from MachineTypeTable where MachineType='%s';",
     "insert into  MachineTypeTable(MachineType)values('%s'); "},
};

const recstore::EntryFailure kFailure{"OperaterData", nullptr, true};

bool AllTextsEmpty(const TestRecord& record) {
  for (const vorlix::RecordFieldInfo& info : vorlix::kRecordFields) {
    if (!vorlix::FieldText(record, info.field).empty()) return false;
  }
  return true;
}

void KeepLookups(DbConnection* db, const TestRecord& record) {
  for (const LookupStatement& lookup : kLookups) {
    const std::string value = vorlix::FieldText(record, lookup.field);
    if (value.empty()) continue;
    const std::string quoted = recstore::Quoted(value.c_str());
    if (recstore::Query(db, recstore::Format(lookup.select, quoted.c_str()))) continue;
    db->RunStatement(recstore::Format(lookup.insert, quoted.c_str()).c_str());
  }
}

// Inserts the record into itemInfo; returns its new ID.
int InsertItem(DbConnection* db, const TestRecord& record) {
  std::string values;
  for (const vorlix::RecordFieldInfo& info : vorlix::kRecordFields) {
    values += values.empty() ? "'" : ",'";
    values += recstore::Quoted(vorlix::FieldText(record, info.field).c_str());
    values += "'";
  }
  db->RunStatement(("insert into  itemInfo(Analyte,SampleNum,CheckData,Unit,CheckTime,"
                    "SampleSource,SampleType,MachineType)values(" + values + "); ").c_str());
  return db->LastInsertId();
}

}  // namespace

namespace recstore {

int InsertRecord(DbConnection* db, audit::Trail& trail, const TestRecord& record) {
  KeepLookups(db, record);
  audit::ChangeUnit change(db, [&] { KeepLookups(db, record); });
  TestRecord stored = record;
  stored.ID = InsertItem(db, record);
  trail.Added(stored);
  trail.Write();
  change.Keep();
  return stored.ID;
}

}  // namespace recstore

void OperaterData(DataCallBack* callback, TestRecord* record) {
  if (record == nullptr) return;
  recstore::RunEntry(kFailure, [&](recstore::CppSQLite3DBDll& binding) {
    DbConnection* db = binding.Open("item.db", recstore::kRecordKey);
    if (db == nullptr) return;
    const bool add = record->ID == 0;
    const bool remove = !add && AllTextsEmpty(*record);
    recstore::Transaction transaction(db);
    recstore::audit::Trail trail(db);
    if (add) {
      const int id = recstore::InsertRecord(db, trail, *record);
      transaction.Commit();
      record->ID = id;
      if (callback != nullptr) callback->OnInserted(id);
    } else if (remove) {
      recstore::audit::ChangeUnit change(db);
      TestRecord before;
      if (recstore::audit::ReadRecord(db, record->ID, &before)) {
        db->RunStatement(recstore::Format("delete from itemInfo where ID=%d", record->ID).c_str());
        trail.Deleted(before);
        trail.Write();
      }
      change.Keep();
      transaction.Commit();
    } else {
      KeepLookups(db, *record);
      recstore::audit::ChangeUnit change(db, [&] { KeepLookups(db, *record); });
      TestRecord before;
      const bool stored = recstore::audit::ReadRecord(db, record->ID, &before);
      TestRecord after = before;
      std::string sets;
      for (const vorlix::RecordFieldInfo& info : vorlix::kRecordFields) {
        const std::string value = vorlix::FieldText(*record, info.field);
        if (value.empty()) continue;
        sets += recstore::Format(sets.empty() ? " %s ='%s' " : " ,%s ='%s' ", info.name,
                                 recstore::Quoted(value.c_str()).c_str());
        vorlix::SetFieldText(after, info.field, value);
      }
      db->RunStatement(
          ("update itemInfo set" + sets + recstore::Format(" where ID=%d", record->ID)).c_str());
      if (stored && trail.Revised(before, after)) trail.Write();
      change.Keep();
      transaction.Commit();
      if (callback != nullptr) callback->OnUpdated(record->ID, record);
    }
  });
}

namespace {

// The lookup lists as a batch of adds keeps them: the values each table holds are read once, and
// every new value is inserted once, in the order the records bring them, as one-by-one adds
// would insert them.
struct LookupBatch {
  const LookupStatement& statement;
  std::string table;                      // from the insert statement: "<table>(<column>)"
  std::string column;
  std::unordered_set<std::string> known;  // values in the table
  std::vector<std::string> added;         // new values, in order of first appearance
};

void ParseLookupInsert(LookupBatch* batch) {
  const std::string insert = batch->statement.insert;
  const size_t into = insert.find("into") + 4;
  const size_t open = insert.find('(', into);
  const size_t close = insert.find(')', open);
  const size_t start = insert.find_first_not_of(' ', into);
  batch->table = insert.substr(start, open - start);
  batch->column = insert.substr(open + 1, close - open - 1);
}

}  // namespace

int AddRecords(DataCallBack* callback, TestRecord* records, int count,
               ProgressCallBack* progress) {
  if (records == nullptr || count <= 0) return 0;
  // Records go to the database in chunks, so progress is heard and a cancel is seen between
  // them: often enough for a dialog, rare enough to cost nothing.
  constexpr int kChunk = 2048;
  int stored = 0;
  recstore::RunEntry({"AddRecords", nullptr, true}, [&](recstore::CppSQLite3DBDll& binding) {
    DbConnection* db = binding.Open("item.db", recstore::kRecordKey);
    if (db == nullptr) return;
    // A cache that holds the whole batch writes each page once, at the commit, instead of
    // spilling pages to the log again and again as the batch grows.
    db->RunStatement("PRAGMA cache_size=-262144;");
    struct RestoreCache {
      DbConnection* db;
      ~RestoreCache() {
        try {
          db->RunStatement("PRAGMA cache_size=-2000;");
        } catch (const CppSQLite3Exception&) {
          // the default size is only an economy; a pooled handle keeping the larger cache works
        }
      }
    } restoreCache{db};
    recstore::Transaction transaction(db, recstore::Transaction::kAllOrNothing);
    if (progress != nullptr && !progress->OnProgress(0, count)) return;

    std::vector<LookupBatch> lookups;
    for (const LookupStatement& statement : kLookups) {
      LookupBatch& batch = lookups.emplace_back(LookupBatch{statement, {}, {}, {}, {}});
      ParseLookupInsert(&batch);
      recstore::Query query(db, "select " + batch.column + " from " + batch.table);
      for (; query.HasRow(); query->Advance()) batch.known.insert(query->FieldText(0));
    }
    // The texts of every record, field after field, and the new lookup values.
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(count) * 8);
    for (int i = 0; i < count; ++i) {
      for (const vorlix::RecordFieldInfo& info : vorlix::kRecordFields) {
        texts.push_back(vorlix::FieldText(records[i], info.field));
      }
      for (LookupBatch& batch : lookups) {
        const std::string& value = texts[texts.size() - 8 + static_cast<size_t>(batch.statement.field)];
        if (!value.empty() && batch.known.insert(value).second) batch.added.push_back(value);
      }
    }
    for (const LookupBatch& batch : lookups) {
      std::vector<const char*> values;
      for (const std::string& value : batch.added) values.push_back(value.c_str());
      db->RunForEachRow(("insert into  " + batch.table + "(" + batch.column + ")values(?); ").c_str(),
                        values.data(), 1, static_cast<int>(values.size()), nullptr);
    }
    std::vector<const char*> fields;
    fields.reserve(texts.size());
    for (const std::string& text : texts) fields.push_back(text.c_str());
    std::vector<int> ids(static_cast<size_t>(count));
    for (int done = 0; done < count; done += kChunk) {
      const int rows = std::min(kChunk, count - done);
      db->RunForEachRow(
          "insert into  itemInfo(Analyte,SampleNum,CheckData,Unit,CheckTime,SampleSource,"
          "SampleType,MachineType)values(?,?,?,?,?,?,?,?); ",
          fields.data() + static_cast<size_t>(done) * 8, 8, rows, ids.data() + done);
      if (progress != nullptr && !progress->OnProgress(done + rows, count)) return;
    }
    // The added records' audit rows, as batch rows: one row per record would write more than
    // the records themselves.
    recstore::audit::Trail trail(db);
    trail.AddedMany(records, ids.data(), static_cast<size_t>(count));
    trail.Write();
    transaction.Commit();
    for (int i = 0; i < count; ++i) records[i].ID = ids[static_cast<size_t>(i)];
    stored = count;
  });
  if (callback != nullptr) {
    for (int i = 0; i < stored; ++i) callback->OnInserted(records[i].ID);
  }
  return stored;
}
