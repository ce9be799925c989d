// Database binding, paths and statement text for the record store.
#include "store.h"

#include <cstdarg>
#include <cstdio>

#include "vorlix/log_table.h"
#include "vorlix/tool_table.h"

namespace recstore {

CppSQLite3DBDll::CppSQLite3DBDll() = default;

CppSQLite3DBDll::~CppSQLite3DBDll() {
  for (DbConnection*& connection : connections_) {
    if (connection != nullptr) database_->PutbackConnect(connection);
    connection = nullptr;
  }
}

DbConnection* CppSQLite3DBDll::TakeConnection() {
  if (database_->GetFreeConnect == nullptr || database_->PutbackConnect == nullptr) return nullptr;
  for (DbConnection*& slot : connections_) {
    if (slot == nullptr) {
      slot = database_->GetFreeConnect();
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

DbConnection* CppSQLite3DBDll::OpenReadOnly(const char* file, const char* key) {
  const std::string path = DbPath(file);
  DbConnection* db = TakeConnection();
  if (db == nullptr || path.empty()) return nullptr;
  db->OpenFileReadOnly(path.c_str(), key);
  return db;
}

TestRecord RecordFromRow(DbQuery* row) {
  TestRecord record = {};
  record.ID = row->ColumnInt("ID", 0);
  for (const vorlix::RecordFieldInfo& info : vorlix::kRecordFields) {
    vorlix::SetFieldText(record, info.field, row->ColumnText(info.name));
  }
  return record;
}

void LogFailure(const EntryFailure& failure, unsigned line, const char* message) {
  const int at = static_cast<int>(line);
  if (failure.lineFirst) {
    WriteLog(vorlix::LogError, "%d %s %s", at, failure.entry, message);
  } else if (failure.what != nullptr) {
    WriteLog(vorlix::LogError, "%s %s %d %s", failure.what, failure.entry, at, message);
  } else {
    WriteLog(vorlix::LogError, "%s %s %d", message, failure.entry, at);
  }
}

Transaction::~Transaction() {
  if (!open_) return;
  if (kind_ == kAllOrNothing) {
    db_->Rollback();  // never throws
    return;
  }
  try {
    db_->Commit();  // what was done before the failure stays
  } catch (const CppSQLite3Exception&) {
    db_->Rollback();  // never throws
  }
}

std::string DbFolder() {
  // The program folder cannot change while the process runs: read it once.
  static const std::string folder = vorlix::Tools().FilePathText() + "db/";
  return folder;
}

std::string DbPath(const char* file) {
  // A file name on Linux is the bytes it is: converting it to UTF-8 in a GB2312 or Latin-1
  // locale would name a folder that does not exist.
  return DbFolder() + file;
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
