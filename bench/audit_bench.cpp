// The audit trail's cost, against the same record store built without the trail, in the same
// run on the same database file (WAL, synchronous=FULL, one write transaction per add):
// - one add (OperaterData) with its audit row into a database of 100,000 records, against the
//   add without the trail;
// - one revision of two fields with its two rows, against the revision without the trail;
//   adds and revisions go through both stores in turns, each timed on its own; the ratio is
//   taken from the totals of that one run (all costs, including the WAL checkpoints the adds
//   set off and the disk's slow moments, so it varies from run to run) and from the medians
//   (one typical change, steady from run to run);
// - the whole import of a 65,535-row workbook (ImportData, every row a new record with its
//   audit row), against the same import into the record store without the trail; each import
//   runs in a process and empty program folder of its own (audit_import) and times ImportData;
// - for information: a database of 100,000 records written before the trail gaining it at its
//   first InitSearch, and verifying the resulting trail.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bench_support.h"
#include "program_folder.h"
#include "sheetwork.h"
#include "vorlix/library.h"
#include "vorlix/recstore_client.h"

namespace {

std::string ItemDb() { return vorlix::testing::ScratchFolder() + "db/item.db"; }

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    fprintf(stderr, "%s: %s\n", sql, error != nullptr ? error : "");
    sqlite3_free(error);
    abort();
  }
}

// An item.db as written before the trail: the seven tables and `count` records.
void WriteOldDatabase(long count) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((ItemDb() + suffix).c_str());
  vorlix::testing::RunCommand("mkdir -p '" + vorlix::testing::ScratchFolder() + "db'");
  sqlite3* db = nullptr;
  sqlite3_open(ItemDb().c_str(), &db);
  sqlite3_key(db, "wexbotk_db", 10);
  Exec(db,
       "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF; BEGIN;"
       "create table itemInfo(ID INTEGER primary key AUTOINCREMENT, Analyte TEXT, SampleNum TEXT,"
       "CheckData TEXT ,Unit TEXT,CheckTime TEXT,SampleSource TEXT,SampleType TEXT,MachineType "
       "TEXT);"
       "create table AnalyteTable(ID INTEGER primary key AUTOINCREMENT, Analyte TEXT);"
       "create table SampleNumTable(ID INTEGER primary key AUTOINCREMENT, SampleNum TEXT);"
       "create table SampleSourceTable(ID INTEGER primary key AUTOINCREMENT, SampleSource TEXT);"
       "create table UitTable(ID INTEGER primary key AUTOINCREMENT, Uit TEXT);"
       "create table SampleTypeTable(ID INTEGER primary key AUTOINCREMENT, SampleType TEXT);"
       "create table MachineTypeTable(ID INTEGER primary key AUTOINCREMENT, MachineType TEXT);");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "insert into itemInfo(Analyte,SampleNum,CheckData,Unit,CheckTime,"
                     "SampleSource,SampleType,MachineType) values('GLU',?,?,'mmol/L',"
                     "'2021/06/01 10:00:00','Ward 3','Serum','0101')",
                     -1, &insert, nullptr);
  for (long i = 0; i < count; ++i) {
    const std::string sample = "A" + std::to_string(i), value = std::to_string(i % 997 / 10.0);
    sqlite3_bind_text(insert, 1, sample.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, value.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Exec(db,
       "insert into AnalyteTable(Analyte) values('GLU');"
       "insert into SampleNumTable(SampleNum) select SampleNum from itemInfo;"
       "insert into UitTable(Uit) values('mmol/L');"
       "insert into SampleSourceTable(SampleSource) values('Ward 3');"
       "insert into SampleTypeTable(SampleType) values('Serum');"
       "insert into MachineTypeTable(MachineType) values('0101');"
       "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);");
  sqlite3_close(db);
}

constexpr long kRecords = 100000;
constexpr int kSheetRows = 65535;
bool migrated = false;

// The 100,000-record database with its trail, made once.
void Prepare() {
  if (migrated) return;
  WriteOldDatabase(kRecords);
  { vorlix::RecstoreClient gain; }
  migrated = true;
}

// The record store without the trail, bound by its path.
struct NoTrail {
  NoTrail() {
    module = dlopen(RECSTORE_NO_TRAIL, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      fprintf(stderr, "%s\n", dlerror());
      abort();
    }
    OperaterData = reinterpret_cast<decltype(&::OperaterData)>(dlsym(module, "OperaterData"));
    reinterpret_cast<decltype(&::InitSearch)>(dlsym(module, "InitSearch"))();
  }
  ~NoTrail() { dlclose(module); }
  void* module;
  decltype(&::OperaterData) OperaterData;
};

long counter = 0;


double ThreadCpuSeconds() {
  timespec t = {};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// One change through each store per iteration, in turns (which store goes first alternates), so
// both meet the same disk, the same database and the same moments of a shared machine. The
// benchmark's time is the change with the trail; the ratio to the change without it is noted
// from the totals of the same run, in real and in processor time (which the disk's sync does
// not blur), and from the medians of the single changes.
template <typename Change>
void Paired(benchmark::State& state, const char* label, Change change) {
  Prepare();
  vorlix::RecstoreClient with;
  NoTrail without;
  long turn = 0;
  double seconds[2] = {0, 0}, cpuSeconds[2] = {0, 0};  // with, without
  std::vector<double> each[2];
  for (auto _ : state) {
    double withSeconds = 0;
    for (int step = 0; step < 2; ++step) {
      const int trail = (step == 0) == (turn % 2 == 0) ? 0 : 1;
      const double cpuStart = ThreadCpuSeconds();
      const auto start = std::chrono::steady_clock::now();
      const bool done = trail == 0 ? change(with->OperaterData) : change(without.OperaterData);
      const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      seconds[trail] += took;
      each[trail].push_back(took);
      cpuSeconds[trail] += ThreadCpuSeconds() - cpuStart;
      if (trail == 0) withSeconds = took;
      if (!done) state.SkipWithError("the change failed");
    }
    ++turn;
    state.SetIterationTime(withSeconds);
  }
  const double n = double(state.iterations());
  state.counters["without_us"] = seconds[1] * 1e6 / n;
  state.counters["cpu_us"] = cpuSeconds[0] * 1e6 / n;
  state.counters["cpu_without_us"] = cpuSeconds[1] * 1e6 / n;
  if (seconds[1] > 0 && cpuSeconds[1] > 0) {
    vorlix::bench::NoteRatio(label, seconds[0] / seconds[1]);
    vorlix::bench::NoteRatio(std::string(label) + ", processor time",
                             cpuSeconds[0] / cpuSeconds[1]);
    vorlix::bench::NoteRatio(std::string(label) + ", medians", Median(each[0]) / Median(each[1]));
  }
}

using OperaterDataFn = decltype(&::OperaterData);

// Adds a new record; whether it was stored.
bool Add(OperaterDataFn operate) {
  TestRecord r = vorlix::bench::NewRecord(++counter);
  operate(nullptr, &r);
  return r.ID != 0;
}

// Revises CheckData and SampleSource of record 1 + (n % 1000), to a new text each time.
bool Revise(OperaterDataFn operate) {
  ++counter;
  TestRecord r = {};
  r.ID = static_cast<int>(1 + counter % 1000);
  vorlix::CopyField(r.CheckData, std::to_string(counter % 997 / 10.0).c_str());
  vorlix::CopyField(r.SampleSource, ("Ward " + std::to_string(counter)).c_str());
  operate(nullptr, &r);
  return true;
}

void BM_Add_Paired(benchmark::State& state) {
  Paired(state, "add with its audit row / add without the trail", Add);
}

void BM_Revise_Paired(benchmark::State& state) {
  Paired(state, "revision of two fields with its rows / without the trail", Revise);
}

void BM_GainTrail_100000Records(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    WriteOldDatabase(kRecords);
    state.ResumeTiming();
    vorlix::RecstoreClient gain;  // InitSearch writes one row per record
  }
  migrated = true;
}

void BM_Verify_100000Records(benchmark::State& state) {
  Prepare();
  vorlix::RecstoreClient store;
  auto verify = reinterpret_cast<decltype(&::VerifyAuditTrail)>(
      dlsym(store.library().Handle(), "VerifyAuditTrail"));
  AuditVerdict verdict = {};
  for (auto _ : state) verify(&verdict);
  state.counters["rows"] = verdict.Rows;
  if (verdict.Status == AuditUnreadable) state.SkipWithError("trail unreadable");
}

// The workbook both imports read: a full sheet exported from the shipped template.
const std::string& ImportWorkbook() {
  static const std::string path = [] {
    const std::vector<TestRecord> records = vorlix::bench::SheetRecords(kSheetRows);
    const std::string template_ = vorlix::testing::DistFolder() + "templete/export_en.xls";
    std::string p = vorlix::testing::ScratchFolder() + "import.xls";
    const vorlix::Binding<SheetworkEntries> sheetwork;
    if (!sheetwork.IsLoaded() ||
        !sheetwork->DataExporter(records.data(), kSheetRows, template_.c_str(), p.c_str())) {
      std::abort();
    }
    return p;
  }();
  return path;
}

// One import by audit_import ("with" or "without" the trail): its seconds, or -1.
double TimedImport(const char* trail) {
  const std::string command = std::string(AUDIT_IMPORT) + " " + trail + " '" + ImportWorkbook() +
                              "' " + std::to_string(kSheetRows);
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return -1;
  double seconds = -1;
  if (std::fscanf(p, "%lf", &seconds) != 1) seconds = -1;
  while (std::fgetc(p) != EOF) {
  }
  return pclose(p) == 0 ? seconds : -1;
}

// Imports with and without the trail in turns, as the changes above; the benchmark's time is
// the import with the trail.
void BM_Import_Paired(benchmark::State& state) {
  double seconds[2] = {0, 0};  // with, without
  long turn = 0;
  for (auto _ : state) {
    double withSeconds = 0;
    for (int step = 0; step < 2; ++step) {
      const int trail = (step == 0) == (turn % 2 == 0) ? 0 : 1;
      const double took = TimedImport(trail == 0 ? "with" : "without");
      if (took < 0) {
        state.SkipWithError("the import failed");
        return;
      }
      seconds[trail] += took;
      if (trail == 0) withSeconds = took;
    }
    ++turn;
    state.SetIterationTime(withSeconds);
  }
  state.counters["records"] = kSheetRows;
  state.counters["without_ms"] = seconds[1] * 1e3 / double(state.iterations());
  vorlix::bench::NoteRatio("import of a 65,535-row workbook with its audit rows / without the trail",
                           seconds[0] / seconds[1]);
}

BENCHMARK(BM_Add_Paired)->MinTime(5.0)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_Revise_Paired)->MinTime(5.0)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_Import_Paired)->Iterations(6)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_GainTrail_100000Records)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Verify_100000Records)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
