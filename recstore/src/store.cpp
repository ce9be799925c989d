// Database binding, paths and statement text for the record store.
#include "store.h"

#include <langinfo.h>
#include <strings.h>

#include <cstdarg>
#include <cstdio>

#include "vorlix/library.h"
#include "vorlix/tool_table.h"

namespace recstore {

CppSQLite3DBDll::CppSQLite3DBDll() {
  module_ = vorlix::LoadLibraryByName("Database");
  if (module_ == nullptr) return;
  getFreeConnect_ =
      reinterpret_cast<GetFreeConnectFn>(vorlix::LookupSymbol(module_, "GetFreeConnect"));
  putbackConnect_ =
      reinterpret_cast<PutbackConnectFn>(vorlix::LookupSymbol(module_, "PutbackConnect"));
}

CppSQLite3DBDll::~CppSQLite3DBDll() {
  for (DbConnection*& connection : connections_) {
    if (connection != nullptr && putbackConnect_ != nullptr) putbackConnect_(connection);
    connection = nullptr;
  }
  vorlix::FreeLibrary(module_);
}

DbConnection* CppSQLite3DBDll::TakeConnection() {
  if (getFreeConnect_ == nullptr || putbackConnect_ == nullptr) return nullptr;
  for (DbConnection*& slot : connections_) {
    if (slot == nullptr) {
      slot = getFreeConnect_();
      return slot;
    }
  }
  return nullptr;
}

DbConnection* CppSQLite3DBDll::Open(const char* file, const char* key) {
  const std::string path = DbPath(file);
  DbConnection* db = TakeConnection();
  if (db == nullptr || path.empty()) return nullptr;
  db->OpenFile(path.c_str(), key);
  return db;
}

std::string DbFolder() {
  // The program folder cannot change while the process runs: read it once.
  static const std::string folder = vorlix::Tools().FilePathText() + "db/";
  return folder;
}

std::string DbPath(const char* file) {
  std::string path = DbFolder() + file;
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || strcasecmp(codeset, "UTF-8") == 0 ||
      strcasecmp(codeset, "ANSI_X3.4-1968") == 0 || strcasecmp(codeset, "ASCII") == 0) {
    return path;
  }
  return vorlix::Tools().ToUtf8(path, codeset);
}

std::string Quoted(const char* text) {
  std::string quoted;
  if (text == nullptr) return quoted;
  for (const char* p = text; *p != '\0'; ++p) {
    quoted += *p;
    if (*p == '\'') quoted += '\'';
  }
  return quoted;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (n > 0) {
    text.resize(static_cast<size_t>(n) + 1);
    vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(n));
  }
  va_end(args);
  return text;
}

}  // namespace recstore
