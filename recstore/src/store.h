// Internals shared by the record store's operations: binding the database component for one
// operation, the database paths, and safe statement text.
#pragma once

#include <string>

#include "db_component.h"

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

 private:
  void* module_ = nullptr;
  GetFreeConnectFn getFreeConnect_ = nullptr;
  PutbackConnectFn putbackConnect_ = nullptr;
  DbConnection* connections_[2] = {nullptr, nullptr};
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
