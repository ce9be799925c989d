// Adding, revising and deleting records, with the upkeep of the six lookup lists.
//
// One operation runs in one write transaction: the lookup values and the record are committed
// together with a single sync, and a record whose add returned is on disk. As before, lookup
// values stored ahead of a failure stay stored: a failure commits what was done, and only when
// that commit fails too is the transaction rolled back. The record change itself and its audit
// rows form one unit after the lookup upkeep (audit::ChangeUnit): a failure undoes both, so no
// change is stored without its audit rows and no audit row without its change.
#include <string>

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

int InsertRecord(DbConnection* db, const TestRecord& record) {
  KeepLookups(db, record);
  return InsertItem(db, record);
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
      KeepLookups(db, *record);
      recstore::audit::ChangeUnit change(db);
      TestRecord stored = *record;
      stored.ID = InsertItem(db, *record);
      trail.Added(stored);
      trail.Write();
      change.Keep();
      transaction.Commit();
      record->ID = stored.ID;
      if (callback != nullptr) callback->OnInserted(stored.ID);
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
      recstore::audit::ChangeUnit change(db);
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
