// Helpers for the record store tests: callbacks that collect what they are given, and a raw
// SQLCipher view of the database files that is independent of the record store.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_folder.h"
#include "test_records.h"
#include "vorlix/callbacks.h"
#include "vorlix/recstore_client.h"

namespace rstest {

struct Records : DataCallBack {
  std::vector<TestRecord> found;
  std::vector<int> inserted;
  std::vector<int> updated;
  void OnRecordFound(TestRecord* r) override { found.push_back(*r); }
  void OnInserted(int id) override { inserted.push_back(id); }
  void OnUpdated(int id, TestRecord*) override { updated.push_back(id); }
};

struct ListCall {
  int kind;
  std::string text;
  bool isNull;
  int end;
  bool operator==(const ListCall&) const = default;
};

struct List : LoadInitCallBack {
  std::vector<ListCall> calls;
  void OnListItem(int kind, const char* text, int end) override {
    calls.push_back({kind, text != nullptr ? text : "", text == nullptr, end});
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const ListCall& c : calls) {
      if (!c.isNull) t.push_back(c.text);
    }
    return t;
  }
};

// A record with the time before the unit, as most of these tests write them.
inline TestRecord MakeRecord(const char* analyte, const char* sampleNum, const char* value,
                             const char* time, const char* unit = "mmol/L",
                             const char* source = "Ward 3", const char* type = "Serum",
                             const char* machine = "0101") {
  return vorlix::testing::MakeRecord(analyte, sampleNum, value, unit, time, source, type, machine);
}

inline std::string DbFile(const char* name) {
  return vorlix::testing::ScratchFolder() + "db/" + name;
}

// Removes a database file with its WAL companions.
inline void RemoveDb(const char* name) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((DbFile(name) + suffix).c_str());
}

// A raw SQLCipher connection to a database file, for checks and for preparing fixtures.
class Raw {
 public:
  explicit Raw(const std::string& path, const char* key = "wexbotk_db") {
    sqlite3_open(path.c_str(), &db_);
    sqlite3_key(db_, key, static_cast<int>(strlen(key)));
    sqlite3_busy_timeout(db_, 10000);
  }
  ~Raw() { sqlite3_close(db_); }

  void Exec(const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "") << " in " << sql;
  }

  // All rows, columns joined by '|'; an error gives {"error: ..."}.
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      return {std::string("error: ") + sqlite3_errmsg(db_)};
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        if (i > 0) row += "|";
        const unsigned char* t = sqlite3_column_text(stmt, i);
        row += t != nullptr ? reinterpret_cast<const char*>(t) : "";
      }
      rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    return rows;
  }

  int Count(const std::string& table) {
    auto rows = Rows("select count(*) from " + table);
    return rows.size() == 1 && rows[0].rfind("error:", 0) != 0 ? atoi(rows[0].c_str()) : -1;
  }

 private:
  sqlite3* db_ = nullptr;
};

inline std::string ReadLog(const char* name) {
  return vorlix::testing::ReadFile(vorlix::testing::ScratchFolder() + "log/" + name + ".log");
}

using vorlix::testing::CountOf;

}  // namespace rstest
