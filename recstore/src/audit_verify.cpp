// Verification of the audit trail.
//
// Two passes over one read snapshot of the record database:
// 1. The chain: rows are numbered 1, 2, ... without gaps, each carries its predecessor's hash
//    and its own content's hash, and the last one is the highest Seq ever written (kept by
//    SQLite in sqlite_sequence), and the lookup of each record's rows names them rightly. The
//    first row where this fails is the broken row (for a missing row, its number).
// 2. The replay: the rows, applied in order, rebuild every record's texts; each revision and
//    deletion must find the texts the replay holds, and the result must equal itemInfo. A record
//    that differs was changed without the trail.
// A broken chain is reported before any difference of records.
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "audit.h"
#include "recstore.h"
#include "store.h"

namespace {

using recstore::audit::FieldSpec;
using recstore::audit::kFields;
using recstore::audit::Row;

// Rebuilds the records from the rows and notes the first row a record's texts contradict.
class Replay {
 public:
  void Apply(const Row& row) {
    if (firstRow_ != 0) return;
    if (row.field == recstore::audit::kRecordBatch) {
      std::vector<Row> records;
      if (row.kind != "add" || !recstore::audit::ExpandBatch(row, &records)) return Differs(row);
      for (const Row& record : records) Apply(record);
      return;
    }
    lastRow_[row.recordId] = row.seq;
    auto known = records_.find(row.recordId);
    if (row.kind == "add" || row.kind == "restore" || row.kind == "existing") {
      TestRecord record = {};
      if (known != records_.end() || row.field != recstore::audit::kWholeRecord ||
          !recstore::audit::UnpackRecord(row.newText, &record)) {
        return Differs(row);
      }
      records_[row.recordId] = row.newText;
    } else if (row.kind == "delete") {
      if (known == records_.end() || row.field != recstore::audit::kWholeRecord ||
          known->second != row.oldText) {
        return Differs(row);
      }
      records_.erase(known);
    } else if (row.kind == "revise" || row.kind == "rename") {
      TestRecord record = {};
      if (known == records_.end() || !recstore::audit::UnpackRecord(known->second, &record)) {
        return Differs(row);
      }
      const FieldSpec* field = nullptr;
      for (const FieldSpec& f : kFields) {
        if (row.field == f.name) field = &f;
      }
      if (field == nullptr || recstore::audit::FieldText(record, *field) != row.oldText ||
          row.newText.size() >= field->width) {
        return Differs(row);
      }
      vorlix::CopyField(reinterpret_cast<char*>(&record) + field->offset, field->width,
                        row.newText.c_str());
      known->second = recstore::audit::PackRecord(record);
    } else {
      Differs(row);
    }
  }

  // Compares the rebuilt records with itemInfo; the smallest ID that differs wins.
  void Compare(DbConnection* db) {
    if (firstRow_ != 0) return;
    std::map<int, std::string> stored;
    DbQuery* query = db->RunQuery("select * from itemInfo;");
    if (query != nullptr) {
      try {
        while (!query->AtEnd()) {
          const TestRecord record = recstore::RecordFromRow(query);
          stored[record.ID] = recstore::audit::PackRecord(record);
          query->Advance();
        }
      } catch (...) {
        db->FreeQuery(query);
        throw;
      }
      db->FreeQuery(query);
    }
    int worst = 0;
    auto note = [&](int id) {
      if (worst == 0 || id < worst) worst = id;
    };
    for (const auto& [id, packed] : stored) {
      auto rebuilt = records_.find(id);
      if (rebuilt == records_.end() || rebuilt->second != packed) note(id);
    }
    for (const auto& [id, packed] : records_) {
      if (stored.find(id) == stored.end()) note(id);
    }
    if (worst != 0) {
      firstRecord_ = worst;
      auto last = lastRow_.find(worst);
      firstRow_ = last != lastRow_.end() ? last->second : 0;
      differs_ = true;
    }
  }

  bool differs() const { return differs_; }
  int row() const { return firstRow_; }
  int record() const { return firstRecord_; }

 private:
  void Differs(const Row& row) {
    firstRow_ = row.seq;
    firstRecord_ = row.recordId;
    differs_ = true;
  }

  std::unordered_map<int, std::string> records_;  // ID -> packed texts
  std::unordered_map<int, int> lastRow_;          // ID -> its last row
  bool differs_ = false;
  int firstRow_ = 0;
  int firstRecord_ = 0;
};

// The first row the lookup of records' rows (AuditRecordTable) has wrong: missing, naming
// another record, or naming a row that does not exist; 0 when there is none. A wrong entry
// would hide the row from its record's history.
int FirstMislaid(DbConnection* db) {
  return db->ScalarInt(
      "select coalesce(min(Seq),0) from ("
      "select a.Seq as Seq from AuditTable a left join AuditRecordTable r on r.Seq=a.Seq "
      "where a.Seq<=(select coalesce(max(Seq),0) from AuditRecordTable) "
      "and (r.Seq is null or r.RecordID is not a.RecordID) "
      "union all select r.Seq from AuditRecordTable r left join AuditTable a on a.Seq=r.Seq "
      "where a.Seq is null);");
}

int Check(DbConnection* db, AuditVerdict* verdict) {
  // The highest Seq ever written; without it (removed behind the trail's back) no row is covered.
  int headSeq = 0;
  if (DbQuery* head = db->RunQuery("select seq from sqlite_sequence where name='AuditTable';")) {
    headSeq = head->ColumnInt("seq", 0);
    db->FreeQuery(head);
  }

  Replay replay;
  recstore::audit::RowHasher hash;
  int expected = 1;
  std::string previous = recstore::audit::kGenesisHash;
  int broken = 0;
  DbQuery* query = db->RunQuery("select * from AuditTable order by Seq;");
  if (query != nullptr) {
    try {
      while (!query->AtEnd()) {
        const Row row = recstore::audit::RowAt(query);
        if (row.seq != expected) {
          broken = expected;
        } else if (row.prevHash != previous || hash(row) != row.hash ||
                   row.seq > headSeq) {
          broken = row.seq;
        }
        if (broken != 0) break;
        replay.Apply(row);
        previous = row.hash;
        ++expected;
        query->Advance();
      }
    } catch (...) {
      db->FreeQuery(query);
      throw;
    }
    db->FreeQuery(query);
  }
  const int rows = expected - 1;
  if (broken == 0 && rows != headSeq) broken = expected;  // rows at the end are missing
  if (broken == 0) broken = FirstMislaid(db);
  verdict->Rows = rows;
  if (broken != 0) {
    verdict->Status = AuditRowBroken;
    verdict->Row = broken;
    return verdict->Status;
  }
  replay.Compare(db);
  if (replay.differs()) {
    verdict->Status = AuditRecordDiffers;
    verdict->Row = replay.row();
    verdict->RecordID = replay.record();
    return verdict->Status;
  }
  verdict->Status = AuditIntact;
  return verdict->Status;
}

}  // namespace

int VerifyAuditTrail(AuditVerdict* verdict) {
  AuditVerdict result = {};
  result.Status = AuditUnreadable;
  recstore::RunEntry({"VerifyAuditTrail", nullptr, true}, [&](recstore::CppSQLite3DBDll& binding) {
    DbConnection* db = binding.Open("item.db", recstore::kRecordKey);
    if (db == nullptr) return;
    if (!db->TableExists("AuditTable")) throw CppSQLite3Exception(1, "no audit trail");
    // One read transaction: the trail and the records are seen at one moment.
    db->RunStatement("begin;");
    try {
      Check(db, &result);
    } catch (...) {
      db->Rollback();
      result = {};
      result.Status = AuditUnreadable;
      throw;
    }
    db->Rollback();
  });
  if (verdict != nullptr) *verdict = result;
  return result.Status;
}
