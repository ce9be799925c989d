// The database connection component libDatabase.so, as the record store calls it.
//
// The component hands out connections to SQLite databases opened with a SQLCipher key. Entry
// points (plain functions, bound by name):
//   DbConnection* GetFreeConnect();            a free connection, or nullptr
//   void PutbackConnect(DbConnection* conn);   gives it back; the caller must not use it again
//
// Ownership: connections, queries and the database handles behind them belong to the component;
// callers never delete them. A connection is held by one thread at a time, for the length of one
// operation; several threads may hold connections at once. Opened databases stay open in the
// component's pool after a connection is put back, so reopening the same file with the same key
// costs no key derivation. The component stays loaded once loaded (it is linked with
// -z nodelete), so the pool outlives every caller's dlclose().
//
// Failures are thrown as CppSQLite3Exception, also across the library boundary: the type has
// default visibility so a catch in another shared object matches it.
//
// Every database is opened in WAL journal mode with synchronous=FULL and a busy timeout, so a
// committed change survives a process kill or power loss and concurrent writers wait for each
// other instead of failing.
//
// The virtual slot order of the three classes is part of the binary interface.
#pragma once

#include <cstdio>
#include <cstring>

#include "vorlix/export.h"
#include "vorlix/library.h"

class VORLIX_VISIBLE CppSQLite3Exception {
 public:
  CppSQLite3Exception(int code, const char* message) : code_(code) {
    snprintf(message_, sizeof(message_), "%s", message != nullptr ? message : "");
  }
  CppSQLite3Exception(const CppSQLite3Exception&) = default;
  CppSQLite3Exception& operator=(const CppSQLite3Exception&) = default;

  virtual int ErrorCode() const { return code_; }                   // slot 0
  virtual const char* MessageText() const { return message_; }      // slot 1
  virtual ~CppSQLite3Exception() = default;                         // slots 2, 3

 private:
  int code_;
  char message_[512];
};

class DbQuery {
 public:
  virtual int ColumnCount() = 0;                                        // slot 0
  virtual const char* ColumnText(const char* name) = 0;                 // slot 1: "" for NULL
  virtual int ColumnInt(const char* name, int defaultValue) = 0;        // slot 2
  virtual double ColumnDouble(const char* name, double defaultValue) = 0;  // slot 3
  virtual bool ColumnIsNull(const char* name) = 0;                      // slot 4
  virtual const char* ColumnName(int index) = 0;                        // slot 5
  virtual int ColumnIndex(const char* name) = 0;                        // slot 6: -1 if none
  virtual const char* FieldText(int index) = 0;                         // slot 7
  virtual bool AtEnd() = 0;                                             // slot 8
  virtual void Advance() = 0;                                           // slot 9

 protected:
  ~DbQuery() = default;
};

class DbConnection {
 public:
  virtual void Close() = 0;                                   // slot 0: drop the open file
  virtual bool IsOpen() = 0;                                  // slot 1
  virtual void SetBusyTimeout(int milliseconds) = 0;          // slot 2
  virtual void OpenFile(const char* path, const char* key) = 0;  // slot 3: path as the file system names it
  virtual bool TableExists(const char* table) = 0;            // slot 4
  virtual int ScalarInt(const char* sql) = 0;                 // slot 5: first column of first row
  virtual int RunStatement(const char* sql) = 0;              // slot 6: rows changed
  virtual DbQuery* RunQuery(const char* sql) = 0;             // slot 7: nullptr when no row
  virtual int LastInsertId() = 0;                             // slot 8
  virtual int ChangedRows() = 0;                              // slot 9
  virtual void BeginTransaction() = 0;                        // slot 10: BEGIN IMMEDIATE
  virtual void Commit() = 0;                                  // slot 11
  virtual void Rollback() = 0;                                // slot 12: never throws
  virtual void FreeQuery(DbQuery* query) = 0;                 // slot 13
  // slot 14: runs `sql`, one statement with `columns` '?' parameters, once per row: row r binds
  // texts[r * columns + i] (NUL-terminated) to parameter i + 1. The statement is prepared once,
  // which makes a batch of inserts far cheaper than one RunStatement each. Writes each row's
  // last insert row ID into rowIds[r] when rowIds is not null. Returns the rows changed in all.
  virtual int RunForEachRow(const char* sql, const char* const* texts, int columns, int rows,
                            int* rowIds) = 0;
  // slot 15: opens a database that is only read, such as a supplied catalogue: the file is
  // never written, its journal mode is left as it is and nothing is created beside it.
  // Statements that would write fail.
  virtual void OpenFileReadOnly(const char* path, const char* key) = 0;

 protected:
  ~DbConnection() = default;
};

using GetFreeConnectFn = DbConnection* (*)();
using PutbackConnectFn = void (*)(DbConnection*);

#define VORLIX_DATABASE_ENTRIES(X)     \
  X(GetFreeConnectFn, GetFreeConnect) \
  X(PutbackConnectFn, PutbackConnect)
VORLIX_ENTRY_TABLE(DatabaseEntries, "Database", VORLIX_DATABASE_ENTRIES);
