// Helpers for the spreadsheet library's tests: the library bound by name as the program binds
// it, records, stored records, log lines and the paths of the shipped workbooks.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_folder.h"
#include "test_records.h"
#include "sheetwork.h"
#include "test_support.h"
#include "vorlix/callbacks.h"
#include "vorlix/library.h"
#include "vorlix/recstore_client.h"

namespace swtest {

// libSheetwork.so loaded by name and its entries bound: lib->ImportData(path).
using Library = vorlix::Binding<SheetworkEntries>;

using vorlix::testing::MakeRecord;

// Every record of the record database in the order they were stored, read with SQLCipher
// directly (independent of the record store's search).
inline std::vector<TestRecord> StoredRecords() {
  std::vector<TestRecord> records;
  sqlite3* db = nullptr;
  std::string path = vorlix::testing::ScratchFolder() + "db/item.db";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return records;
  }
  sqlite3_key(db, "wexbotk_db", 10);
  sqlite3_busy_timeout(db, 10000);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db,
                         "select ID, Analyte, SampleNum, CheckData, Unit, CheckTime, SampleSource, "
                         "SampleType, MachineType from itemInfo order by ID",
                         -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      TestRecord r = {};
      r.ID = sqlite3_column_int(stmt, 0);
      char* fields[] = {r.Analyte, r.SampleNum, r.CheckData, r.Unit, r.CheckTime,
                        r.SampleSource, r.SampleType, r.MachineType};
      size_t widths[] = {sizeof r.Analyte, sizeof r.SampleNum, sizeof r.CheckData, sizeof r.Unit,
                         sizeof r.CheckTime, sizeof r.SampleSource, sizeof r.SampleType,
                         sizeof r.MachineType};
      for (int i = 0; i < 8; ++i) {
        const unsigned char* t = sqlite3_column_text(stmt, i + 1);
        vorlix::CopyField(fields[i], widths[i], t ? reinterpret_cast<const char*>(t) : "");
      }
      records.push_back(r);
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return records;
}

// PRAGMA integrity_check of the record database, read with SQLCipher directly.
inline std::string IntegrityCheck() {
  sqlite3* db = nullptr;
  std::string path = vorlix::testing::ScratchFolder() + "db/item.db";
  std::string result = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_key(db, "wexbotk_db", 10);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return result;
}

inline std::string Scratch(const std::string& name) { return vorlix::testing::ScratchFolder() + name; }
inline std::string Shipped(const std::string& name) { return vorlix::testing::DistFolder() + name; }

// The log lines written so far, from every log file: the record store switches the log
// component to logs of its own names.
inline std::string LogText() {
  std::string all;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Scratch("log"), ec)) {
    std::ifstream in(entry.path());
    std::ostringstream s;
    s << in.rdbuf();
    all += s.str();
  }
  return all;
}

// Removes every log file, so that a test sees only its own lines.
inline void ClearLogs() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Scratch("log"), ec)) {
    std::filesystem::resize_file(entry.path(), 0, ec);
  }
}

inline int Count(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

// xlrd's view of a cell: {"kind":..., "value":..., "align":..., "borders":[l,r,t,b], ...}.
inline std::string CellJson(const std::string& path, int row, int col) {
  std::string out;
  EXPECT_EQ(xls::testing::Oracle({"cell", path, "0", std::to_string(row), std::to_string(col)}, &out), 0)
      << out;
  return out;
}

inline bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace swtest
