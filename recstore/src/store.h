// Internals shared by the record store's operations: binding the database component for one
// operation, the one way an entry runs and reports its failure, the database paths, and safe
// statement text.
#pragma once

#include <source_location>
#include <string>

#include "db_component.h"
#include "vorlix/records.h"

namespace recstore {

// Binds the database component for the length of one operation: loads "Database", takes a free
// connection, and on destruction puts it back and releases the library. Every path of an
// operation, a failing one included, therefore returns its connection.
class CppSQLite3DBDll {
 public:
  CppSQLite3DBDll();
  ~CppSQLite3DBDll();
  CppSQLite3DBDll(const CppSQLite3DBDll&) = delete;
  CppSQLite3DBDll& operator=(const CppSQLite3DBDll&) = delete;

  // A connection of this binding, taken on first call; nullptr when the component, its entries
  // or a free connection are missing. Each call takes a further connection.
  DbConnection* TakeConnection();

  // Takes a further connection and opens db/<file> on it with `key`. Returns nullptr when there
  // is no connection or the path cannot be converted; throws CppSQLite3Exception when the open
  // fails.
  DbConnection* Open(const char* file, const char* key);
  // The same for a database that is only read: it is opened read-only and never changed.
  DbConnection* OpenReadOnly(const char* file, const char* key);

 private:
  vorlix::Binding<DatabaseEntries> database_;
  DbConnection* connections_[2] = {nullptr, nullptr};
};

// The record of the current row of a query over itemInfo.
TestRecord RecordFromRow(DbQuery* row);

// How an entry's failure line reads. Every line names the entry and carries the database's
// message; the texts ahead of them are the ones log readers already search for.
struct EntryFailure {
  const char* entry;             // the exported entry's name
  const char* what = nullptr;    // "<what> <entry> <line> <message>"; nullptr gives
                                 // "<message> <entry> <line>"
  bool lineFirst = false;        // "<line> <entry> <message>", the record operations' shape
};

// Writes the one Error line of a failed entry.
void LogFailure(const EntryFailure& failure, unsigned line, const char* message);

// Runs one entry: binds the database component for the entry's length, runs body(binding), and
// turns a CppSQLite3Exception that leaves body into exactly one Error line. Whatever body holds
// (queries, transactions, connections) is released by its guards on the way out.
template <typename Body>
void RunEntry(const EntryFailure& failure, Body&& body,
              std::source_location where = std::source_location::current()) {
  CppSQLite3DBDll binding;
  try {
    body(binding);
  } catch (const CppSQLite3Exception& e) {
    LogFailure(failure, where.line(), e.MessageText());
  }
}

// A query of a connection, freed when the guard goes (also on a throw). Null when the statement
// gave no row.
class Query {
 public:
  Query(DbConnection* db, const std::string& sql) : db_(db), query_(db->RunQuery(sql.c_str())) {}
  ~Query() {
    if (query_ != nullptr) db_->FreeQuery(query_);
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  explicit operator bool() const { return query_ != nullptr; }
  DbQuery* operator->() const { return query_; }
  DbQuery* get() const { return query_; }
  // True while there is a current row.
  bool HasRow() const { return query_ != nullptr && !query_->AtEnd(); }

 private:
  DbConnection* db_;
  DbQuery* query_;
};

namespace audit {
class Trail;
}

// Adds `record` to itemInfo inside the caller's transaction, keeping the lookup lists supplied
// and writing its audit rows through `trail`; returns the new ID.
int InsertRecord(DbConnection* db, audit::Trail& trail, const TestRecord& record);

// A write transaction. Commit() ends it. A transaction left without Commit (a statement threw)
// is rolled back when it is all-or-nothing; otherwise it still commits what it did, as the
// one-record operations always have, and rolls back only when that commit fails too.
class Transaction {
 public:
  enum Kind { kKeepDone, kAllOrNothing };
  explicit Transaction(DbConnection* db, Kind kind = kKeepDone) : db_(db), kind_(kind) {
    db_->BeginTransaction();
  }
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit() {
    db_->Commit();
    open_ = false;
  }

 private:
  DbConnection* db_;
  Kind kind_;
  bool open_ = true;
};

// Keys of the two database files.
inline constexpr char kRecordKey[] = "wexbotk_db";
inline constexpr char kStandKey[] = "oqppkot_fxybk";

// The program folder + "db/" (GetCurrentFilePath; "" when it is missing).
std::string DbFolder();

// program folder + "db/" + file, converted from the process code page to UTF-8 for opening. An
// empty result means the path could not be converted; the caller must not open it.
std::string DbPath(const char* file);

// A text placed between single quotes in a statement: every quote doubled, so the text is
// stored and matched as it is and can never end the literal.
std::string Quoted(const char* text);

// printf into a string of any length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace recstore
