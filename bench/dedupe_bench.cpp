// The check whether an instrument result is stored already, in a database of 1,000,000 records:
// AddDataIfNew finding a stored record (its whole cost, connection and statement included)
// against raw SQLCipher running the same eight-column look-up as a prepared statement on the
// same file. Target: at most 1 ms per check, so a reading stays paced by the instrument's
// 100 ms cycle.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "program_folder.h"
#include "vorlix/recstore_client.h"

namespace {

constexpr long kRecords = 1000000;
const char* const kItems[] = {"CRP", "PCT", "IL-6", "SAA", "HbA1c", "D-Dimer", "cTnI", "NT-proBNP"};

std::string ItemDb() { return vorlix::testing::ScratchFolder() + "db/item.db"; }

sqlite3* OpenRaw() {
  sqlite3* db = nullptr;
  sqlite3_open(ItemDb().c_str(), &db);
  sqlite3_key(db, "wexbotk_db", 10);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
  sqlite3_busy_timeout(db, 30000);
  return db;
}

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    fprintf(stderr, "%s: %s\n", sql, error != nullptr ? error : "");
    abort();
  }
}

// Result i as the reader decodes it: results ten seconds apart, sample numbers cycling.
TestRecord ResultOf(long i) {
  TestRecord r = {};
  const long t = i * 10;
  char text[64];
  vorlix::CopyField(r.Analyte, kItems[i % 8]);
  snprintf(text, sizeof(text), "%ld", i % 250 + 1);
  vorlix::CopyField(r.SampleNum, text);
  snprintf(text, sizeof(text), "%.6f", static_cast<double>(i % 9973) / 7.0);
  vorlix::CopyField(r.CheckData, text);
  vorlix::CopyField(r.Unit, i % 2 == 0 ? "mg/L" : "");
  snprintf(text, sizeof(text), "%04ld/%02ld/%02ld %02ld:%02ld:%02ld", 2020 + t / 31104000,
           t / 2592000 % 12 + 1, t / 86400 % 30 + 1, t / 3600 % 24, t / 60 % 60, t % 60);
  vorlix::CopyField(r.CheckTime, text);
  snprintf(text, sizeof(text), "%ld", i % 4);
  vorlix::CopyField(r.SampleSource, text);
  vorlix::CopyField(r.SampleType, i % 3 == 0 ? "Serum" : "Plasma");
  vorlix::CopyField(r.MachineType, i % 5 == 0 ? "VX-1000" : "VX-2000");
  return r;
}

const char kLookup[] =
    "select ID from itemInfo where CheckTime=? and SampleNum=? and Analyte=? and MachineType=? "
    "and CheckData=? and Unit=? and SampleSource=? and SampleType=? limit 1;";

void Bind(sqlite3_stmt* stmt, const TestRecord& r) {
  const char* fields[] = {r.CheckTime, r.SampleNum, r.Analyte, r.MachineType,
                          r.CheckData, r.Unit, r.SampleSource, r.SampleType};
  for (int i = 0; i < 8; ++i) sqlite3_bind_text(stmt, i + 1, fields[i], -1, SQLITE_TRANSIENT);
}

// db/item.db with kRecords results, written through raw SQLCipher into the record store's schema;
// the record store's own indexes are made by InitSearch afterwards.
void Populate() {
  static bool done = false;
  if (done) return;
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((ItemDb() + suffix).c_str());
  { vorlix::RecstoreClient create; }
  sqlite3* db = OpenRaw();
  Exec(db, "PRAGMA synchronous=OFF; BEGIN;");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "insert into itemInfo(CheckTime,SampleNum,Analyte,MachineType,CheckData,Unit,"
                     "SampleSource,SampleType) values(?,?,?,?,?,?,?,?)",
                     -1, &insert, nullptr);
  for (long i = 0; i < kRecords; ++i) {
    Bind(insert, ResultOf(i));
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);");
  sqlite3_close(db);
  { vorlix::RecstoreClient indexes; }
  done = true;
}

long next = 0;
// Stored results in a spread-out order, so the look-ups do not walk the index in sequence.
long NextStored() { return (next += 7919) % kRecords; }

void BM_Check_AddDataIfNew(benchmark::State& state) {
  Populate();
  vorlix::RecstoreClient store;
  auto add = store->AddDataIfNew;
  if (add == nullptr) {
    state.SkipWithError("AddDataIfNew missing");
    return;
  }
  for (auto _ : state) {
    TestRecord r = ResultOf(NextStored());
    if (add(&r) != AlreadyStored) state.SkipWithError("a stored result was not found");
  }
}

void BM_Check_RawSQLCipher(benchmark::State& state) {
  Populate();
  sqlite3* db = OpenRaw();
  sqlite3_stmt* lookup = nullptr;
  sqlite3_prepare_v2(db, kLookup, -1, &lookup, nullptr);
  for (auto _ : state) {
    Bind(lookup, ResultOf(NextStored()));
    if (sqlite3_step(lookup) != SQLITE_ROW) state.SkipWithError("a stored result was not found");
    sqlite3_reset(lookup);
  }
  sqlite3_finalize(lookup);
  sqlite3_close(db);
}

BENCHMARK(BM_Check_AddDataIfNew)->MinTime(2.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Check_RawSQLCipher)->MinTime(2.0)->Unit(benchmark::kMicrosecond);

const bool kRatios = [] {
  vorlix::bench::ReportRatio("already-stored check in 1,000,000 records (target: at most 1 ms)",
                             "BM_Check_AddDataIfNew", "BM_Check_RawSQLCipher");
  return true;
}();

}  // namespace
