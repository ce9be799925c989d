// Adding, revising and deleting records, with the upkeep of the six lookup lists.
//
// One operation runs in one write transaction: the lookup values and the record are committed
// together with a single sync, and a record whose add returned is on disk. As before, lookup
// values stored ahead of a failure stay stored: a failure commits what was done, and only when
// that commit fails too is the transaction rolled back.
#include <string>

#include "recstore.h"
#include "store.h"
#include "vorlix/log_table.h"

namespace {

struct LookupStatement {
  size_t offset;       // field of TestRecord
  const char* select;  // finds the value
  const char* insert;  // adds the value
};

const LookupStatement kLookups[] = {
    {offsetof(TestRecord, Analyte), "select * from AnalyteTable where Analyte='%s'; ",
     "insert into  AnalyteTable(Analyte)values('%s'); "},
    {offsetof(TestRecord, SampleNum), "select * from SampleNumTable where SampleNum='%s';",
     "insert into  SampleNumTable(SampleNum)values('%s'); "},
    {offsetof(TestRecord, Unit), "select * from UitTable where Uit='%s';",
     "insert into  UitTable(Uit)values('%s'); "},
    {offsetof(TestRecord, SampleSource),
     "select * from SampleSourceTable where SampleSource='%s' ;",
     "insert into  SampleSourceTable(SampleSource)values('%s'); "},
    {offsetof(TestRecord, SampleType), "select * from SampleTypeTable where SampleType='%s';",
     "insert into  SampleTypeTable(SampleType)values('%s'); "},
    {offsetof(TestRecord, MachineType), "select * from MachineTypeTable where MachineType='%s';",
     "insert into  MachineTypeTable(MachineType)values('%s'); "},
};

struct RevisionClause {
  size_t offset;
  const char* clause;
};

const RevisionClause kRevisions[] = {
    {offsetof(TestRecord, Analyte), " ,Analyte ='%s' "},
    {offsetof(TestRecord, SampleNum), " ,SampleNum ='%s' "},
    {offsetof(TestRecord, CheckData), " ,CheckData ='%s' "},
    {offsetof(TestRecord, Unit), " ,Unit ='%s' "},
    {offsetof(TestRecord, CheckTime), " ,CheckTime ='%s' "},
    {offsetof(TestRecord, SampleSource), " ,SampleSource ='%s' "},
    {offsetof(TestRecord, SampleType), " ,SampleType ='%s' "},
    {offsetof(TestRecord, MachineType), " ,MachineType ='%s' "},
};

// A text field of the record, always terminated inside its width.
std::string Field(const TestRecord& record, size_t offset, size_t width) {
  const char* p = reinterpret_cast<const char*>(&record) + offset;
  return std::string(p, strnlen(p, width));
}

size_t WidthAt(size_t offset) {
  switch (offset) {
    case offsetof(TestRecord, Analyte): return sizeof(TestRecord::Analyte);
    case offsetof(TestRecord, Unit): return sizeof(TestRecord::Unit);
    case offsetof(TestRecord, CheckTime): return sizeof(TestRecord::CheckTime);
    default: return 64;
  }
}

std::string Text(const TestRecord& record, size_t offset) {
  return Field(record, offset, WidthAt(offset));
}

bool AllTextsEmpty(const TestRecord& record) {
  for (const RevisionClause& r : kRevisions) {
    if (!Text(record, r.offset).empty()) return false;
  }
  return true;
}

void KeepLookups(DbConnection* db, const TestRecord& record) {
  for (const LookupStatement& lookup : kLookups) {
    const std::string value = Text(record, lookup.offset);
    if (value.empty()) continue;
    const std::string quoted = recstore::Quoted(value.c_str());
    DbQuery* known = db->RunQuery(recstore::Format(lookup.select, quoted.c_str()).c_str());
    if (known != nullptr) {
      db->FreeQuery(known);
      continue;
    }
    db->RunStatement(recstore::Format(lookup.insert, quoted.c_str()).c_str());
  }
}

}  // namespace

void OperaterData(DataCallBack* callback, TestRecord* record) {
  if (record == nullptr) return;
  recstore::CppSQLite3DBDll binding;
  DbConnection* db = nullptr;
  bool inTransaction = false;
  try {
    db = binding.Open("item.db", recstore::kRecordKey);
    if (db == nullptr) return;
    const bool add = record->ID == 0;
    const bool remove = !add && AllTextsEmpty(*record);
    db->BeginTransaction();
    inTransaction = true;
    KeepLookups(db, *record);

    if (add) {
      std::string q[8];
      for (int i = 0; i < 8; ++i) q[i] = recstore::Quoted(Text(*record, kRevisions[i].offset).c_str());
      db->RunStatement(recstore::Format(
          "insert into  itemInfo(Analyte,SampleNum,CheckData,Unit,CheckTime,SampleSource,"
          "SampleType,MachineType)values('%s','%s','%s','%s','%s','%s','%s','%s'); ",
          q[0].c_str(), q[1].c_str(), q[2].c_str(), q[3].c_str(), q[4].c_str(), q[5].c_str(),
          q[6].c_str(), q[7].c_str()).c_str());
      const int id = db->LastInsertId();
      db->Commit();
      inTransaction = false;
      record->ID = id;
      if (callback != nullptr) callback->OnInserted(id);
    } else if (remove) {
      db->RunStatement(recstore::Format("delete from itemInfo where ID=%d", record->ID).c_str());
      db->Commit();
      inTransaction = false;
    } else {
      std::string sql = "update itemInfo set";
      for (const RevisionClause& r : kRevisions) {
        const std::string value = Text(*record, r.offset);
        if (value.empty()) continue;
        sql += recstore::Format(r.clause, recstore::Quoted(value.c_str()).c_str());
      }
      sql += recstore::Format(" where ID=%d", record->ID);
      const size_t comma = sql.find("set ,");
      if (comma != std::string::npos) sql.replace(comma, 5, "set ");
      db->RunStatement(sql.c_str());
      db->Commit();
      inTransaction = false;
      if (callback != nullptr) callback->OnUpdated(record->ID, record);
    }
  } catch (CppSQLite3Exception& e) {
    WriteLog(vorlix::LogError, "%d %s %s", __LINE__, "OperaterData", e.MessageText());
    if (inTransaction) {
      try {
        db->Commit();  // lookup values stored before the failure stay
      } catch (CppSQLite3Exception&) {
        db->Rollback();
      }
    }
  }
}
