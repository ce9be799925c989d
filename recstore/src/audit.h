// The audit trail inside the record store: its tables, the rows of one change, and the hash
// chain that ties the rows together.
//
// Layout in the record database:
//   AuditTable      one row per changed field, or one row per whole record for adds, deletions,
//                   restores and records that predate the trail (Field "*", the eight texts
//                   packed, see PackRecord); Seq counts from 1 without gaps and is
//                   AUTOINCREMENT, so sqlite_sequence keeps the highest Seq ever written and a
//                   removed tail is noticed. Adds of many records at once (an import) are
//                   stored as batch rows instead: Field "*batch", RecordID the first record's
//                   ID, NewText up to kBatchRecords records as "<ID>=<packed texts>" one after
//                   the other, compressed (zlib) and written as "<length before
//                   compression>:<base64>". A batch row stands for one whole-record row per
//                   record it holds, all under its Seq (ExpandBatch). A partial index on the
//                   batch rows' RecordID finds the batch of a record.
//   AuditRecordTable  Seq and RecordID of the rows of AuditTable, indexed by RecordID: where a
//                   record's rows are. It is brought up to date once kLookupRun rows are
//                   missing from it, so a record's history finds its rows there and among the
//                   fewer than kLookupRun last rows of AuditTable.
//
// Row hash = SHA-256 over the previous row's hash (64 hex digits; 64 zeros before the first row)
// and the row's own columns, each written as its length, ':' and its bytes. Stored as lower-case
// hex.
//
// Everything here throws CppSQLite3Exception on database failures and must run inside the write
// transaction of the change it records.
#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "db_component.h"
#include "vorlix/records.h"

namespace recstore::audit {

// Whether changes write their rows. Only the benchmarks' baseline build of the library
// (bench/audit.cmake) leaves them out, to measure what the trail costs.
#ifdef VORLIX_AUDIT_BENCH_BASELINE
inline constexpr bool kTrailWritten = false;
#else
inline constexpr bool kTrailWritten = true;
#endif

// The calling thread's source of changes (SetAuditSource), and its text for the rows.
int CurrentSource();
void SetSource(int source, const char* detail);
std::string SourceText();

// The eight texts of a record in column order.
using FieldSpec = vorlix::RecordFieldInfo;
inline constexpr const auto& kFields = vorlix::kRecordFields;

inline constexpr char kWholeRecord[] = "*";
inline constexpr char kRecordBatch[] = "*batch";
inline constexpr size_t kBatchRecords = 2048;
// AuditRecordTable lags behind AuditTable by fewer rows than this.
inline constexpr int kLookupRun = 64;
inline constexpr char kGenesisHash[] =
    "0000000000000000000000000000000000000000000000000000000000000000";

std::string FieldText(const TestRecord& record, const FieldSpec& field);

// The eight texts as "<length>:<bytes>;" each, in column order; and back (false when `packed`
// is not such a text).
std::string PackRecord(const TestRecord& record);
bool UnpackRecord(const std::string& packed, TestRecord* record);

// One stored row.
struct Row {
  int seq = 0;
  std::string time, login, kind, source;
  int recordId = 0;
  std::string recordIdText;  // RecordID as stored; the hash covers this text
  std::string field, oldText, newText;
  std::string prevHash, hash;
};

// The current row of a query over AuditTable.
Row RowAt(DbQuery* query);

// The whole-record rows a batch row stands for, in the order it holds them: kind, Seq, time,
// login and source of the batch, Field "*", NewText the record's packed texts. False when `batch`
// is not a batch row or its texts cannot be read.
bool ExpandBatch(const Row& batch, std::vector<Row>* records);

// The hash a row must carry, from its prevHash and content. Keeps one digest context for all
// the rows it hashes.
class RowHasher {
 public:
  RowHasher();
  ~RowHasher();
  RowHasher(const RowHasher&) = delete;
  RowHasher& operator=(const RowHasher&) = delete;
  std::string operator()(const Row& row);

 private:
  EVP_MD_CTX* context_;
};

// Creates the audit tables when missing, in a write transaction of its own; a database that
// already holds records gains one "existing" row per record. A trail kept as earlier versions
// kept it (a head table, an index on AuditTable) is brought to the present layout.
void EnsureTables(DbConnection* db);

// The change of one operation and its audit rows as one unit inside the operation's write
// transaction: Keep() keeps both. Without Keep() (a statement threw) the transaction is rolled
// back, and `redo` (may be empty), the work the transaction did before the unit (the lookup
// values), runs again in a new transaction, which the operation then commits as before. So no
// change is stored without its rows, and what was done ahead of the change stays done. (A
// savepoint would do the same, but with an encrypted database it copies every page the change
// touches into its journal, which costs more than the change.)
class ChangeUnit {
 public:
  explicit ChangeUnit(DbConnection* db, std::function<void()> redo = nullptr)
      : db_(db), redo_(std::move(redo)) {}
  ~ChangeUnit();
  ChangeUnit(const ChangeUnit&) = delete;
  ChangeUnit& operator=(const ChangeUnit&) = delete;
  void Keep() { kept_ = true; }

 private:
  DbConnection* db_;
  std::function<void()> redo_;
  bool kept_ = false;
};

// The record `id` as stored; false when there is none.
bool ReadRecord(DbConnection* db, int id, TestRecord* out);

// The audit rows of the changes of one write transaction. Changes are collected, then Write()
// chains them onto the last row and stores them. Kind and source follow the
// calling thread's source (SetAuditSource).
class Trail {
 public:
  explicit Trail(DbConnection* db) : db_(db) {}

  void Added(const TestRecord& record);
  // One row per field whose text differs. Returns whether any did.
  bool Revised(const TestRecord& before, const TestRecord& after);
  void Deleted(const TestRecord& before);
  void Restored(const TestRecord& record);
  void Existing(const TestRecord& record);
  // Adds of many records at once, ids[i] the new ID of records[i] (their own IDs are not read):
  // batch rows of kBatchRecords records.
  void AddedMany(const TestRecord* records, const int* ids, size_t count);

  // Stores the collected rows. May be called again for further rows. After a
  // failure the transaction must be rolled back and the Trail dropped.
  void Write();

 private:
  void Whole(const char* kind, const TestRecord& record, bool asOld);
  void Push(const char* kind, int recordId, const char* field, std::string oldText,
            std::string newText);

  DbConnection* db_;
  RowHasher hasher_;
  std::vector<Row> rows_;
  bool headRead_ = false;
  int headSeq_ = 0;
  std::string headHash_;
  int lookedUpTo_ = 0;  // the last row in AuditRecordTable
};

}  // namespace recstore::audit
