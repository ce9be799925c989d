// The database connection component on SQLCipher.
//
// Organisation:
// - Handle: one open, keyed sqlite3 database, remembered with the path, key and file identity it
//   was opened with.
// - Pool: the free connections and the idle handles of the process, behind one mutex. Keyed
//   opens cost tens of milliseconds of key derivation, so handles are kept open after use and
//   handed to the next OpenFile of the same file and key. A handle is reused only while the path
//   still names the same file (device and inode), so a deleted or replaced file is reopened.
// - Connection, Query: the DbConnection and DbQuery objects handed to callers.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "db_component.h"

namespace {

constexpr int kBusyTimeoutMs = 30000;   // writers queue behind each other this long at most
constexpr size_t kMaxIdlePerFile = 8;   // idle handles kept per file and key
constexpr size_t kMaxConnections = 64;  // connections handed out at once
constexpr size_t kCachedStatements = 16;  // prepared statements kept per open database

#ifdef VORLIX_DB_TEST_HOOKS
// Test build of the component: records every statement and fails those containing a chosen
// text, so tests can see the exact statements and reach every failure path.
std::mutex hookMutex;
std::vector<std::string> recorded;
std::string failOn;

void Hook(const char* sql) {
  std::lock_guard<std::mutex> lock(hookMutex);
  recorded.emplace_back(sql != nullptr ? sql : "");
  if (!failOn.empty() && sql != nullptr && strstr(sql, failOn.c_str()) != nullptr) {
    throw CppSQLite3Exception(1, "injected failure");
  }
}

// A value bound to a statement fails like a statement text does; values are not recorded.
void HookValue(const char* text) {
  std::lock_guard<std::mutex> lock(hookMutex);
  if (!failOn.empty() && text != nullptr && strstr(text, failOn.c_str()) != nullptr) {
    throw CppSQLite3Exception(1, "injected failure");
  }
}
#else
inline void Hook(const char*) {}
inline void HookValue(const char*) {}
#endif

[[noreturn]] void Throw(sqlite3* db, int code) {
  throw CppSQLite3Exception(code, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};

bool IdentityOf(const std::string& path, FileId* id) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  id->dev = st.st_dev;
  id->ino = st.st_ino;
  return true;
}

// A prepared statement kept with its handle for the next run of the same text.
struct CachedStatement {
  std::string sql;
  sqlite3_stmt* stmt = nullptr;
  bool busy = false;      // taken: a Query reads it or rows are being run through it
  bool orphaned = false;  // its handle closed while a Query read it: the Query finalizes it
};

struct Handle {
  sqlite3* db = nullptr;
  std::string path;
  std::string key;
  bool readOnly = false;
  FileId id;
  // Most recently used first. Preparing a statement costs more than running a small one, and
  // the same few texts (an audit row's insert, the trail's head) run in every operation.
  std::vector<std::unique_ptr<CachedStatement>> statements;

  ~Handle() {
    for (auto& cached : statements) {
      if (cached->busy) {
        cached->orphaned = true;  // the database closes once that Query finalizes it
        cached.release();
      } else {
        sqlite3_finalize(cached->stmt);
      }
    }
    if (db != nullptr) sqlite3_close_v2(db);
  }

  // The statement for `sql`, ready to bind and step and busy until Release(): from the cache,
  // or newly prepared and kept. Throws on a preparation failure; an empty text gives
  // SQLITE_MISUSE.
  CachedStatement* Take(const char* sql) {
    const char* text = sql != nullptr ? sql : "";
    for (size_t i = 0; i < statements.size(); ++i) {
      CachedStatement& cached = *statements[i];
      if (cached.busy || cached.sql != text) continue;
      std::rotate(statements.begin(), statements.begin() + static_cast<long>(i),
                  statements.begin() + static_cast<long>(i) + 1);
      cached.busy = true;
      return &cached;
    }
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db, text, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) Throw(db, rc);
    if (stmt == nullptr) throw CppSQLite3Exception(SQLITE_MISUSE, "empty statement");
    auto made = std::make_unique<CachedStatement>();
    made->sql = text;
    made->stmt = stmt;
    made->busy = true;  // never the one dropped below
    CachedStatement* taken = made.get();
    statements.insert(statements.begin(), std::move(made));
    // Drop the least recently used idle statement beyond the limit.
    for (size_t i = statements.size(); statements.size() > kCachedStatements && i-- > 0;) {
      if (statements[i]->busy) continue;
      sqlite3_finalize(statements[i]->stmt);
      statements.erase(statements.begin() + static_cast<long>(i));
    }
    return taken;
  }
};

// Makes a statement from the cache ready for its next run.
void Release(CachedStatement* cached) {
  if (cached->orphaned) {
    sqlite3_finalize(cached->stmt);
    delete cached;
    return;
  }
  sqlite3_reset(cached->stmt);
  sqlite3_clear_bindings(cached->stmt);
  cached->busy = false;
}

// Opens and keys a database file; throws on any failure, including a wrong key. A read-only
// file keeps its journal mode: nothing is written to it.
std::unique_ptr<Handle> OpenHandle(const std::string& path, const std::string& key,
                                   bool readOnly) {
  auto handle = std::make_unique<Handle>();
  handle->path = path;
  handle->key = key;
  handle->readOnly = readOnly;
  const int flags = readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX
                             : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &handle->db, flags, nullptr);
  if (rc != SQLITE_OK) Throw(handle->db, rc);
  sqlite3_extended_result_codes(handle->db, 0);
  if (!key.empty()) {
    rc = sqlite3_key(handle->db, key.data(), static_cast<int>(key.size()));
    if (rc != SQLITE_OK) Throw(handle->db, rc);
  }
  sqlite3_busy_timeout(handle->db, kBusyTimeoutMs);
  // Reading the schema proves the key; a wrong key fails here with "file is not a database".
  rc = sqlite3_exec(handle->db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) Throw(handle->db, rc);
  if (!sqlite3_db_readonly(handle->db, "main")) {
    // WAL: readers never block the writer and a kill never leaves a torn database;
    // synchronous=FULL: a commit is on disk when it returns.
    sqlite3_exec(handle->db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
  }
  rc = sqlite3_exec(handle->db, "PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) Throw(handle->db, rc);
  IdentityOf(path, &handle->id);
  return handle;
}

class Query final : public DbQuery {
 public:
  Query(sqlite3* db, CachedStatement* cached) : db_(db), stmt_(cached->stmt), cached_(cached) {
    // Column names are looked up for every field of every row: keep them at hand.
    const int count = sqlite3_column_count(stmt_);
    for (int i = 0; i < count; ++i) {
      const char* name = sqlite3_column_name(stmt_, i);
      names_.emplace_back(name != nullptr ? name : "");
    }
  }
  ~Query() { Release(cached_); }

  int ColumnCount() override { return static_cast<int>(names_.size()); }

  const char* ColumnText(const char* name) override { return FieldText(Index(name)); }

  int ColumnInt(const char* name, int defaultValue) override {
    int index = Index(name);
    if (sqlite3_column_type(stmt_, index) == SQLITE_NULL) return defaultValue;
    return sqlite3_column_int(stmt_, index);
  }

  double ColumnDouble(const char* name, double defaultValue) override {
    int index = Index(name);
    if (sqlite3_column_type(stmt_, index) == SQLITE_NULL) return defaultValue;
    return sqlite3_column_double(stmt_, index);
  }

  bool ColumnIsNull(const char* name) override {
    return sqlite3_column_type(stmt_, Index(name)) == SQLITE_NULL;
  }

  const char* ColumnName(int index) override {
    CheckIndex(index);
    return names_[static_cast<size_t>(index)].c_str();
  }

  int ColumnIndex(const char* name) override {
    if (name == nullptr) return -1;
    const int count = static_cast<int>(names_.size());
    // Callers read columns in order, so the search starts after the previous hit.
    for (int k = 0; k < count; ++k) {
      const int i = (next_ + k) % count;
      if (sqlite3_stricmp(names_[static_cast<size_t>(i)].c_str(), name) == 0) {
        next_ = (i + 1) % count;
        return i;
      }
    }
    return -1;
  }

  const char* FieldText(int index) override {
    CheckIndex(index);
    if (atEnd_) throw CppSQLite3Exception(SQLITE_MISUSE, "no current row");
    const unsigned char* text = sqlite3_column_text(stmt_, index);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
  }

  bool AtEnd() override { return atEnd_; }

  void Advance() override {
    if (atEnd_) return;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE) {
      atEnd_ = true;
    } else if (rc != SQLITE_ROW) {
      atEnd_ = true;
      Throw(db_, rc);
    }
  }

 private:
  int Index(const char* name) {
    int index = ColumnIndex(name);
    if (index < 0) {
      throw CppSQLite3Exception(SQLITE_ERROR,
                                (std::string("invalid field name requested: ") +
                                 (name != nullptr ? name : "")).c_str());
    }
    return index;
  }

  void CheckIndex(int index) {
    if (index < 0 || index >= static_cast<int>(names_.size())) {
      throw CppSQLite3Exception(SQLITE_RANGE, "invalid field index requested");
    }
  }

  sqlite3* db_;
  sqlite3_stmt* stmt_;
  CachedStatement* cached_;  // stays in its handle's cache while this reads it
  std::vector<std::string> names_;  // column names in result order
  int next_ = 0;                    // where the next name search starts
  bool atEnd_ = false;
};

class Connection;

class Pool {
 public:
  ~Pool();

  Connection* Take();
  void Give(Connection* connection);

  // An idle handle for path and key whose file is still the one it opened, or nullptr.
  std::unique_ptr<Handle> TakeIdle(const std::string& path, const std::string& key,
                                   bool readOnly) {
    FileId now;
    const bool exists = IdentityOf(path, &now);
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = idle_.size(); i-- > 0;) {
      Handle& h = *idle_[i];
      if (h.path != path) continue;
      if (!exists || !(h.id == now)) {
        idle_.erase(idle_.begin() + static_cast<long>(i));  // file gone or replaced: close it
        continue;
      }
      if (h.key != key || h.readOnly != readOnly) continue;
      std::unique_ptr<Handle> found = std::move(idle_[i]);
      idle_.erase(idle_.begin() + static_cast<long>(i));
      return found;
    }
    return nullptr;
  }

  void ReturnIdle(std::unique_ptr<Handle> handle) {
    if (!handle) return;
    // A transaction left open by a failed operation must not leak into the next one.
    if (!sqlite3_get_autocommit(handle->db)) {
      sqlite3_exec(handle->db, "ROLLBACK;", nullptr, nullptr, nullptr);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    size_t same = 0;
    for (const auto& h : idle_) {
      if (h->path == handle->path && h->key == handle->key && h->readOnly == handle->readOnly) {
        ++same;
      }
    }
    if (same < kMaxIdlePerFile) idle_.push_back(std::move(handle));
  }

 private:
  std::mutex mutex_;
  std::vector<Connection*> free_;
  std::vector<Connection*> all_;
  std::vector<std::unique_ptr<Handle>> idle_;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

class Connection final : public DbConnection {
 public:
  void Close() override { ThePool().ReturnIdle(std::move(handle_)); }

  bool IsOpen() override { return handle_ != nullptr; }

  void SetBusyTimeout(int milliseconds) override {
    if (handle_) sqlite3_busy_timeout(handle_->db, milliseconds);
  }

  void OpenFile(const char* path, const char* key) override { Open(path, key, false); }

  void OpenFileReadOnly(const char* path, const char* key) override { Open(path, key, true); }

  bool TableExists(const char* table) override {
    sqlite3* db = Db();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?;",
                                -1, &stmt, nullptr);
    if (rc != SQLITE_OK) Throw(db, rc);
    sqlite3_bind_text(stmt, 1, table != nullptr ? table : "", -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Throw(db, rc);
    return rc == SQLITE_ROW;
  }

  int ScalarInt(const char* sql) override {
    DbQuery* query = RunQuery(sql);
    if (query == nullptr) throw CppSQLite3Exception(SQLITE_ERROR, "query returned no rows");
    int value = 0;
    try {
      value = query->ColumnCount() > 0 ? atoi(query->FieldText(0)) : 0;
    } catch (...) {
      FreeQuery(query);
      throw;
    }
    FreeQuery(query);
    return value;
  }

  int RunStatement(const char* sql) override {
    sqlite3* db = Db();
    Hook(sql);
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql != nullptr ? sql : "", nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
      CppSQLite3Exception error(rc, message != nullptr ? message : sqlite3_errmsg(db));
      sqlite3_free(message);
      throw error;
    }
    return sqlite3_changes(db);
  }

  DbQuery* RunQuery(const char* sql) override {
    sqlite3* db = Db();
    Hook(sql);
    CachedStatement* cached = handle_->Take(sql);
    const int rc = sqlite3_step(cached->stmt);
    if (rc == SQLITE_ROW) return new Query(db, cached);
    Release(cached);
    if (rc != SQLITE_DONE) Throw(db, rc);
    return nullptr;
  }

  int RunForEachRow(const char* sql, const char* const* texts, int columns, int rows,
                    int* rowIds) override {
    sqlite3* db = Db();
    Hook(sql);
    CachedStatement* cached = handle_->Take(sql);
    std::unique_ptr<CachedStatement, void (*)(CachedStatement*)> guard(cached, Release);
    sqlite3_stmt* stmt = cached->stmt;
    int changed = 0;
    for (int r = 0; r < rows; ++r) {
      for (int i = 0; i < columns; ++i) {
        const char* text = texts[static_cast<size_t>(r) * static_cast<size_t>(columns) + i];
        HookValue(text);
        sqlite3_bind_text(stmt, i + 1, text != nullptr ? text : "", -1, SQLITE_STATIC);
      }
      const int rc = sqlite3_step(stmt);
      if (rc != SQLITE_DONE && rc != SQLITE_ROW) Throw(db, rc);
      sqlite3_reset(stmt);
      changed += sqlite3_changes(db);
      if (rowIds != nullptr) rowIds[r] = static_cast<int>(sqlite3_last_insert_rowid(db));
    }
    return changed;
  }

  int LastInsertId() override { return static_cast<int>(sqlite3_last_insert_rowid(Db())); }

  int ChangedRows() override { return sqlite3_changes(Db()); }

  void BeginTransaction() override { RunStatement("BEGIN IMMEDIATE;"); }
  void Commit() override { RunStatement("COMMIT;"); }
  void Rollback() override {
    if (handle_ && !sqlite3_get_autocommit(handle_->db)) {
      sqlite3_exec(handle_->db, "ROLLBACK;", nullptr, nullptr, nullptr);
    }
  }

  void FreeQuery(DbQuery* query) override { delete static_cast<Query*>(query); }

 private:
  void Open(const char* path, const char* key, bool readOnly) {
    const std::string p = path != nullptr ? path : "";
    const std::string k = key != nullptr ? key : "";
    if (handle_ && handle_->path == p && handle_->key == k && handle_->readOnly == readOnly) {
      FileId now;
      if (IdentityOf(p, &now) && now == handle_->id) return;
    }
    Close();
    handle_ = ThePool().TakeIdle(p, k, readOnly);
    if (!handle_) handle_ = OpenHandle(p, k, readOnly);
  }

  sqlite3* Db() {
    if (!handle_) throw CppSQLite3Exception(SQLITE_MISUSE, "database not open");
    return handle_->db;
  }

  std::unique_ptr<Handle> handle_;
};

Pool::~Pool() {
  for (Connection* c : all_) delete c;
}

Connection* Pool::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!free_.empty()) {
    Connection* c = free_.back();
    free_.pop_back();
    return c;
  }
  if (all_.size() >= kMaxConnections) return nullptr;
  auto* c = new Connection();
  all_.push_back(c);
  return c;
}

void Pool::Give(Connection* connection) {
  connection->Close();
  std::lock_guard<std::mutex> lock(mutex_);
  for (Connection* c : free_) {
    if (c == connection) return;  // put back twice: keep one entry
  }
  for (Connection* c : all_) {
    if (c == connection) {
      free_.push_back(connection);
      return;
    }
  }
}

}  // namespace

VORLIX_EXPORT DbConnection* GetFreeConnect() { return ThePool().Take(); }

VORLIX_EXPORT void PutbackConnect(DbConnection* connection) {
  if (connection != nullptr) ThePool().Give(static_cast<Connection*>(connection));
}

#ifdef VORLIX_DB_TEST_HOOKS
// Copies the statements run since the last call, separated by '\n', into out; returns the
// bytes needed. Clears the record once copied.
VORLIX_EXPORT int TestTakeStatements(char* out, int size) {
  std::lock_guard<std::mutex> lock(hookMutex);
  std::string all;
  for (const std::string& s : recorded) all += s + "\n";
  if (out != nullptr && size > 0) {
    snprintf(out, static_cast<size_t>(size), "%s", all.c_str());
    recorded.clear();
  }
  return static_cast<int>(all.size()) + 1;
}

// Statements containing `text` fail from now on; an empty text ends that.
VORLIX_EXPORT void TestFailStatementsWith(const char* text) {
  std::lock_guard<std::mutex> lock(hookMutex);
  failOn = text != nullptr ? text : "";
}
#endif
