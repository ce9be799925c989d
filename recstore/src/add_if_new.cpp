// AddDataIfNew: adding a record read from the instrument only when no stored record equals it.
//
// The instrument hands out its whole memory on every reading, so the same result arrives again
// and again; a record is the same result when all eight texts are equal. The check is one
// indexed look-up (index itemInfo_Record, created by InitSearch, leads with the time, the sample
// index, the item and the model, which together almost always single out one row). The add
// itself is OperaterData's, with its lookup upkeep and its one write transaction.
//
// The check and the add are two operations: two callers adding the same new record at the same
// moment could both add it. The program's callers cannot: each instrument model has one reader,
// which adds its records one after another, and records of two models differ in MachineType.
#include <string>

#include "recstore.h"
#include "store.h"
#include "vorlix/log_table.h"

namespace {

struct Column {
  const char* name;
  size_t offset;
  size_t width;
};

// The indexed columns first, in the index's order.
const Column kColumns[] = {
    {"CheckTime", offsetof(TestRecord, CheckTime), sizeof(TestRecord::CheckTime)},
    {"SampleNum", offsetof(TestRecord, SampleNum), sizeof(TestRecord::SampleNum)},
    {"Analyte", offsetof(TestRecord, Analyte), sizeof(TestRecord::Analyte)},
    {"MachineType", offsetof(TestRecord, MachineType), sizeof(TestRecord::MachineType)},
    {"CheckData", offsetof(TestRecord, CheckData), sizeof(TestRecord::CheckData)},
    {"Unit", offsetof(TestRecord, Unit), sizeof(TestRecord::Unit)},
    {"SampleSource", offsetof(TestRecord, SampleSource), sizeof(TestRecord::SampleSource)},
    {"SampleType", offsetof(TestRecord, SampleType), sizeof(TestRecord::SampleType)},
};

std::string FieldText(const TestRecord& record, const Column& column) {
  const char* p = reinterpret_cast<const char*>(&record) + column.offset;
  return std::string(p, strnlen(p, column.width));
}

// The ID of a stored record equal to `record` in all eight texts, or 0.
int FindEqual(DbConnection* db, const TestRecord& record) {
  std::string sql = "select ID from itemInfo where ";
  for (const Column& column : kColumns) {
    if (&column != kColumns) sql += " and ";
    sql += recstore::Format("%s='%s'", column.name,
                            recstore::Quoted(FieldText(record, column).c_str()).c_str());
  }
  sql += " limit 1;";
  DbQuery* found = db->RunQuery(sql.c_str());
  if (found == nullptr) return 0;
  const int id = found->ColumnInt("ID", 0);
  db->FreeQuery(found);
  return id;
}

}  // namespace

int AddDataIfNew(TestRecord* record) {
  if (record == nullptr) return AddFailed;
  {
    recstore::CppSQLite3DBDll binding;
    try {
      DbConnection* db = binding.Open("item.db", recstore::kRecordKey);
      if (db == nullptr) return AddFailed;
      const int id = FindEqual(db, *record);
      if (id != 0) {
        record->ID = id;
        return AlreadyStored;
      }
    } catch (CppSQLite3Exception& e) {
      WriteLog(vorlix::LogError, "%d %s %s", __LINE__, "AddDataIfNew", e.MessageText());
      return AddFailed;
    }
  }
  record->ID = 0;
  OperaterData(nullptr, record);
  return record->ID != 0 ? AddedNew : AddFailed;
}
