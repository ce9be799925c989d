// Record store against raw SQLCipher doing the same work on the same file in the same run:
// - adding records one OperaterData call each into a database of 100,000 records, against raw
//   SQLCipher inserting the same rows one transaction each (both WAL, synchronous=FULL): every
//   record has a new sample index, so the rows are the record and its sample index row;
// - SearchData for one item over 30 days in 1,000,000 records, against the raw query reading
//   the same rows into records;
// - InitDataByName prefix completion over 100,000 distinct sample indices, against the raw
//   LIKE query of the same rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench_support.h"
#include "program_folder.h"
#include "vorlix/recstore_client.h"

namespace {

// The analytes that records cycle through, record i taking kItems[i % kItemCount]; kItemCount has
// to stay equal to this array's length.
const char* const kItems[] = {"GLU", "TC",  "TG",  "HDL-C", "LDL-C", "UA",   "CREA",
                              "BUN", "ALT", "AST", "HbA1c", "CRP",   "ALB",  "TP",
                              "GGT", "ALP", "TBIL", "DBIL", "K",    "NA"};
constexpr int kItemCount = 20;
// Sample indices repeat with this period, so a 1,000,000-record database still has only 100,000
// distinct sample indices.
constexpr int kDistinctSamples = 100000;

std::string ItemDb() { return vorlix::testing::ScratchFolder() + "db/item.db"; }

// Every raw connection opens the same file with the same key, WAL and synchronous=FULL; the 30 s
// busy timeout makes it wait on locks instead of failing at once with SQLITE_BUSY. The return
// codes of these calls are not checked.
sqlite3* OpenRaw() {
  sqlite3* db = nullptr;
  sqlite3_open(ItemDb().c_str(), &db);
  sqlite3_key(db, "wexbotk_db", 10);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
  sqlite3_busy_timeout(db, 30000);
  return db;
}

// Runs one or more statements and aborts the whole run on the first error, printing the SQL and
// SQLite's message.
void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    fprintf(stderr, "%s: %s\n", sql, error != nullptr ? error : "");
    sqlite3_free(error);
    abort();
  }
}

// The day of record i: records spread evenly over two years from 2020/01/01.
std::string TimeOf(long i) {
  // Example: i = 800 gives day 70, year 2020, doy 70; the loop subtracts 31 and 28, leaving month
  // index 2 and doy 11, so "2020/03/12 08:20:13" (800 % 24, 800 % 60, 800 / 60 % 60). The month
  // table sums to 365, so the loop always stops by December.
  const int day = static_cast<int>(i % 730);
  int year = 2020 + day / 365, doy = day % 365;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 0;
  while (doy >= kDays[month]) doy -= kDays[month++];
  char text[32];
  snprintf(text, sizeof(text), "%04d/%02d/%02d %02d:%02d:%02d", year, month + 1, doy + 1,
           static_cast<int>(i % 24), static_cast<int>(i % 60), static_cast<int>((i / 60) % 60));
  return text;
}

std::string SampleOf(long i) {
  char text[32];
  // Five zero-padded digits give every index the same length: i = 1,012,345 yields "2020A12345",
  // and the prefix "2020A012" matches exactly 01200 to 01299.
  snprintf(text, sizeof(text), "2020A%05ld", i % kDistinctSamples);
  return text;
}

// Makes db/item.db hold `count` records with their lookup values, written through raw SQLCipher
// into the schema that the record store creates.
void Populate(long count) {
  // Remembers the count last written, so benchmarks asking for the same size reuse the file and a
  // different size rebuilds it.
  static long populated = -1;
  if (populated == count) return;
  // The WAL and shared-memory files go with the database, so no pages from an earlier file are
  // replayed into the new one.
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((ItemDb() + suffix).c_str());
  { const vorlix::RecstoreClient create; }
  sqlite3* db = OpenRaw();
  // synchronous=OFF and a single transaction apply only to this load; the timed raw connections
  // reopen through OpenRaw with synchronous=FULL.
  Exec(db, "PRAGMA synchronous=OFF; BEGIN;");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "insert into itemInfo(Analyte,SampleNum,CheckData,Unit,CheckTime,"
                     "SampleSource,SampleType,MachineType) values(?,?,?,?,?,?,?,?)",
                     -1, &insert, nullptr);
  for (long i = 0; i < count; ++i) {
    // Example: i = 1500 gives 1500 % 997 = 503, then 50.3, written by to_string as "50.300000";
    // values range from 0.0 to 99.6.
    const std::string sample = SampleOf(i), time = TimeOf(i), value = std::to_string(i % 997 / 10.0);
    // Literals are bound SQLITE_STATIC; the per-row strings are bound SQLITE_TRANSIENT so SQLite
    // copies them before they are destroyed at the end of the iteration.
    sqlite3_bind_text(insert, 1, kItems[i % kItemCount], -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, sample.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, value.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, "mmol/L", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 5, time.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 6, "Ward 3", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 7, "Serum", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 8, "0101", -1, SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  for (int i = 0; i < kItemCount; ++i) {
    Exec(db, ("insert into AnalyteTable(Analyte) values('" + std::string(kItems[i]) + "')").c_str());
  }
  // SampleNumTable is filled from itemInfo, so it holds min(count, 100000) rows. The TRUNCATE
  // checkpoint moves the WAL into the main file and empties it, and ANALYZE gives the planner
  // statistics before anything is timed.
  Exec(db, "insert into SampleNumTable(SampleNum) select distinct SampleNum from itemInfo;"
           "insert into UitTable(Uit) values('mmol/L');"
           "insert into SampleSourceTable(SampleSource) values('Ward 3');"
           "insert into SampleTypeTable(SampleType) values('Serum');"
           "insert into MachineTypeTable(MachineType) values('0101');"
           "COMMIT; PRAGMA wal_checkpoint(TRUNCATE); ANALYZE;");
  sqlite3_close(db);
  populated = count;
}

// Only ever increases and is shared by both add benchmarks, so neither passes NewRecord a number
// the other already used.
long counter = 0;

void BM_Add_OperaterData(benchmark::State& state) {
  Populate(100000);
  // The store is opened before the loop, so opening it is not timed.
  const vorlix::RecstoreClient store;
  for (auto _ : state) {
    TestRecord r = vorlix::bench::NewRecord(++counter);
    store->OperaterData(nullptr, &r);
    // An ID still zero after the call is taken as a failed add.
    if (r.ID == 0) state.SkipWithError("add failed");
  }
}

void BM_Add_RawSQLCipher(benchmark::State& state) {
  Populate(100000);
  sqlite3* db = OpenRaw();
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "insert into itemInfo(Analyte,SampleNum,CheckData,Unit,CheckTime,"
                     "SampleSource,SampleType,MachineType) values(?,?,?,?,?,?,?,?)",
                     -1, &insert, nullptr);
  sqlite3_stmt* sample = nullptr;
  sqlite3_prepare_v2(db, "insert into SampleNumTable(SampleNum) values(?)", -1, &sample, nullptr);
  for (auto _ : state) {
    TestRecord r = vorlix::bench::NewRecord(++counter);
    // Each record gets its own BEGIN/COMMIT, so each pays a synchronous=FULL commit as a separate
    // call would. The bindings point into r, which lives until both steps of this iteration are
    // done.
    Exec(db, "BEGIN;");
    sqlite3_bind_text(sample, 1, r.SampleNum, -1, SQLITE_STATIC);
    sqlite3_step(sample);
    sqlite3_reset(sample);
    const char* fields[] = {r.Analyte, r.SampleNum, r.CheckData, r.Unit, r.CheckTime,
                            r.SampleSource, r.SampleType, r.MachineType};
    for (int i = 0; i < 8; ++i) sqlite3_bind_text(insert, i + 1, fields[i], -1, SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
    Exec(db, "COMMIT;");
  }
  sqlite3_finalize(sample);
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

// Only counts the callbacks, so the timed cost is finding and building the records, not using
// them.
struct Counting : DataCallBack {
  long rows = 0;
  void OnRecordFound(TestRecord*) override { ++rows; }
};

void BM_Search_SearchData(benchmark::State& state) {
  Populate(1000000);
  const vorlix::RecstoreClient store;
  SearchCriteria c = {};
  vorlix::CopyField(c.Analyte, "GLU");
  vorlix::CopyField(c.StartDate, "2020/03/01");
  vorlix::CopyField(c.EndDate, "2020/03/30");
  long rows = 0;
  for (auto _ : state) {
    Counting found;
    store->SearchData(&found, &c);
    // The reported counter is the last iteration's count, so the two search benchmarks can be
    // compared for returning the same rows.
    rows = found.rows;
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_Search_RawSQLCipher(benchmark::State& state) {
  Populate(1000000);
  sqlite3* db = OpenRaw();
  long rows = 0;
  for (auto _ : state) {
    Counting found;
    sqlite3_stmt* stmt = nullptr;
    // Prepared inside the timed loop. The end bound reaches 23:59:59 to include the whole 30th
    // day. String comparison orders correctly because CheckTime is zero-padded year/month/day then
    // time.
    sqlite3_prepare_v2(db,
                       "select * from itemInfo WHERE Analyte ='GLU' AND CheckTime>='2020/03/01 "
                       "00:00:00' AND CheckTime<='2020/03/30 23:59:59' ;",
                       -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      TestRecord r = {};
      r.ID = sqlite3_column_int(stmt, 0);
      // Columns 1 to 8 are copied into these buffers in the order of the insert's column list,
      // each limited by the matching entry of widths.
      char* fields[] = {r.Analyte, r.SampleNum, r.CheckData, r.Unit, r.CheckTime,
                        r.SampleSource, r.SampleType, r.MachineType};
      const size_t widths[] = {128, 64, 64, 32, 32, 64, 64, 64};
      for (int i = 0; i < 8; ++i) {
        const unsigned char* t = sqlite3_column_text(stmt, i + 1);
        vorlix::CopyField(fields[i], widths[i], reinterpret_cast<const char*>(t));
      }
      found.OnRecordFound(&r);
    }
    sqlite3_finalize(stmt);
    rows = found.rows;
  }
  state.counters["rows"] = static_cast<double>(rows);
  sqlite3_close(db);
}

struct CountingList : LoadInitCallBack {
  long entries = 0;
  // Counts only non-null texts, so a closing call with a null text adds nothing.
  void OnListItem(int, const char* text, int) override { entries += text != nullptr; }
};

void BM_Complete_InitDataByName(benchmark::State& state) {
  // Reuses the 1,000,000-record search database; its SampleNumTable already holds the 100,000
  // distinct indices.
  Populate(1000000);
  const vorlix::RecstoreClient store;
  long entries = 0;
  for (auto _ : state) {
    CountingList list;
    // Expected to yield 100 entries, indices 2020A01200 to 2020A01299.
    store->InitDataByName(&list, LookupSampleNum, "2020A012");
    entries = list.entries;
  }
  state.counters["entries"] = static_cast<double>(entries);
}

void BM_Complete_RawSQLCipher(benchmark::State& state) {
  Populate(1000000);
  sqlite3* db = OpenRaw();
  long entries = 0;
  for (auto _ : state) {
    CountingList list;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "select * from SampleNumTable where SampleNum like '2020A012%'", -1,
                       &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      char text[128] = {};
      vorlix::CopyField(text, sizeof(text),
                        reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
      list.OnListItem(1, text, 0);
    }
    // Closes the list with a null entry, the way the completion callback can be sent one;
    // CountingList does not count it.
    list.OnListItem(1, nullptr, 1);
    sqlite3_finalize(stmt);
    entries = list.entries;
  }
  state.counters["entries"] = static_cast<double>(entries);
  sqlite3_close(db);
}

// The add benchmarks run for at least 2 s each, the search and completion benchmarks for at least
// 1 s.
BENCHMARK(BM_Add_OperaterData)->MinTime(2.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Add_RawSQLCipher)->MinTime(2.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Search_SearchData)->MinTime(1.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Search_RawSQLCipher)->MinTime(1.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Complete_InitDataByName)->MinTime(1.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Complete_RawSQLCipher)->MinTime(1.0)->Unit(benchmark::kMicrosecond);

// Runs during static initialization, before main. It pairs each record-store benchmark with its
// raw baseline by the names registered above.
const bool kRatios = [] {
  vorlix::bench::ReportRatio("add into 100,000 records", "BM_Add_OperaterData",
                             "BM_Add_RawSQLCipher");
  vorlix::bench::ReportRatio("search one item over 30 days in 1,000,000 records",
                             "BM_Search_SearchData", "BM_Search_RawSQLCipher");
  vorlix::bench::ReportRatio("prefix completion over 100,000 sample indices",
                             "BM_Complete_InitDataByName", "BM_Complete_RawSQLCipher");
  return true;
}();

}  // namespace
