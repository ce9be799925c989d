// The spreadsheet library against independent tools doing the same work in the same run:
// - export of 65,535 records (a full sheet) into the shipped template with DataExporter,
//   against python3-xlwt writing the same cells;
// - reading a 65,535-row workbook the way ImportData reads it, against python3-xlrd reading
//   the same cells of the same file;
// - the whole import of a 65,535-row workbook (every row stored through the record store),
//   against python3-xlrd reading the same file plus raw SQLCipher storing the same rows in one
//   transaction with the record database's settings (key, WAL, synchronous=FULL);
// - the peak memory of export and reading, against the size of the data they hold (the record
//   array handed to the export; the workbook file read by the import), each measured in a
//   fresh process by sheetwork_peak.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "program_folder.h"
#include "sheetwork.h"
#include "vorlix/library.h"
#include "workbook_reader.h"

namespace {

constexpr int kRecords = 65535;

const std::vector<TestRecord>& Records() {
  static const std::vector<TestRecord> records = vorlix::bench::SheetRecords(kRecords);
  return records;
}

std::string Scratch(const std::string& name) { return vorlix::testing::ScratchFolder() + name; }
std::string Template() { return vorlix::testing::DistFolder() + "templete/export_en.xls"; }

const vorlix::Binding<SheetworkEntries>& Lib() {
  static const vorlix::Binding<SheetworkEntries> lib;
  return lib;
}

// The workbook every reading benchmark reads: the full export.
const std::string& FullWorkbook() {
  static const std::string path = [] {
    std::string p = Scratch("full.xls");
    if (!Lib()->DataExporter(Records().data(), kRecords, Template().c_str(), p.c_str())) std::abort();
    return p;
  }();
  return path;
}

// Runs the baseline script; returns its first number (seconds) or -1.
double Baseline(const std::string& args) {
  std::string cmd = "/usr/bin/python3 '" + std::string(VORLIX_BENCH_DIR) + "/sheetwork_baseline.py' " + args;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;  // all of it, before the pipe closes
  if (pclose(p) != 0) return -1;
  double seconds = -1;
  if (std::sscanf(out.c_str(), "%lf", &seconds) != 1) seconds = -1;
  return seconds;
}

// Removes a database file of the scratch folder with its WAL companions.
void RemoveDatabase(const std::string& name) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove(Scratch(name + suffix).c_str());
}

size_t FileSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? size_t(in.tellg()) : 0;
}

// Runs the peak-memory helper (a fresh process, so nothing done here counts); its growth of
// the peak resident size in kilobytes, or -1.
long PeakKb(const std::string& args) {
  FILE* p = popen((std::string(SHEETWORK_PEAK) + " " + args).c_str(), "r");
  if (!p) return -1;
  long kb = -1;
  if (std::fscanf(p, "%ld", &kb) != 1) kb = -1;
  while (std::fgetc(p) != EOF) {
  }
  if (pclose(p) != 0) return -1;
  return kb;
}

void BM_Export_DataExporter(benchmark::State& state) {
  const auto& records = Records();
  std::string out = Scratch("export.xls");
  for (auto _ : state) {
    if (!Lib()->DataExporter(records.data(), kRecords, Template().c_str(), out.c_str())) {
      state.SkipWithError("DataExporter failed");
      break;
    }
  }
  state.counters["records"] = kRecords;
  state.counters["file_MB"] = double(FileSize(out)) / 1e6;
}

void BM_Export_Xlwt(benchmark::State& state) {
  std::string tsv = Scratch("records.tsv");
  {
    std::ofstream out(tsv);
    for (const TestRecord& r : Records()) {
      out << r.SampleNum << '\t' << r.Analyte << '\t' << r.CheckData << '\t' << r.Unit << '\t'
          << r.CheckTime << '\t' << r.SampleSource << '\t' << r.SampleType << '\n';
    }
  }
  for (auto _ : state) {
    double seconds = Baseline("write '" + tsv + "' '" + Scratch("xlwt.xls") + "'");
    if (seconds < 0) {
      state.SkipWithError("python3-xlwt baseline failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
}

void BM_Read_Sheetwork(benchmark::State& state) {
  const std::string& path = FullWorkbook();
  long rows = 0;
  for (auto _ : state) {
    auto reader = sheetwork::WorkbookReader::Open(path.c_str(), 8);
    if (!reader) {
      state.SkipWithError("cannot read the workbook");
      break;
    }
    std::string text;
    rows = 0;
    for (int r = 1; r < reader->LastRow(); ++r, ++rows) {
      for (int c = 1; c <= 7; ++c) reader->CellText(r, c, &text);
    }
  }
  state.counters["rows"] = double(rows);
  state.counters["file_MB"] = double(FileSize(path)) / 1e6;
}

void BM_Read_Xlrd(benchmark::State& state) {
  const std::string& path = FullWorkbook();
  for (auto _ : state) {
    double seconds = Baseline("read '" + path + "'");
    if (seconds < 0) {
      state.SkipWithError("python3-xlrd baseline failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
}

// The whole import: ImportData reading the workbook and storing every row as a new record.
void BM_Import_ImportData(benchmark::State& state) {
  const int rows = int(state.range(0));
  std::string path = Scratch("import-" + std::to_string(rows) + ".xls");
  if (!Lib()->DataExporter(Records().data(), rows, Template().c_str(), path.c_str())) {
    state.SkipWithError("cannot write the workbook");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    RemoveDatabase("db/item.db");
    state.ResumeTiming();
    if (Lib()->ImportData(path.c_str()) != rows) {
      state.SkipWithError("ImportData did not read every row");
      break;
    }
  }
  state.counters["records_per_s"] =
      benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The import's baseline: xlrd reads the rows (its time as it measures it), then raw SQLCipher
// stores them in one transaction into a table of the record database's layout, opened as the
// database component opens it.
void BM_Import_XlrdAndSqlcipher(benchmark::State& state) {
  const int rows = int(state.range(0));
  std::string path = Scratch("import-" + std::to_string(rows) + ".xls");
  if (!Lib()->DataExporter(Records().data(), rows, Template().c_str(), path.c_str())) {
    state.SkipWithError("cannot write the workbook");
    return;
  }
  const std::string tsv = Scratch("import-rows.tsv");
  const std::string db = Scratch("db/baseline.db");
  for (auto _ : state) {
    const double readSeconds = Baseline("read '" + path + "' '" + tsv + "'");
    std::vector<std::vector<std::string>> table;
    std::ifstream in(tsv);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string>& fields = table.emplace_back();
      size_t start = 0;
      for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
      }
      fields.push_back(line.substr(start));
      fields.resize(7);
    }
    if (readSeconds < 0 || int(table.size()) != rows) {
      state.SkipWithError("python3-xlrd baseline failed");
      break;
    }
    RemoveDatabase("db/baseline.db");
    const auto start = std::chrono::steady_clock::now();
    sqlite3* handle = nullptr;
    sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_key(handle, "wexbotk_db", 10);
    sqlite3_exec(handle, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    sqlite3_exec(handle,
                 "create table itemInfo(ID INTEGER primary key AUTOINCREMENT, Analyte TEXT, "
                 "SampleNum TEXT,CheckData TEXT ,Unit TEXT,CheckTime TEXT,SampleSource TEXT,"
                 "SampleType TEXT,MachineType TEXT);",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(handle, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(handle,
                       "insert into itemInfo(SampleNum,Analyte,CheckData,Unit,CheckTime,"
                       "SampleSource,SampleType) values(?,?,?,?,?,?,?)",
                       -1, &insert, nullptr);
    for (const auto& fields : table) {
      for (int c = 0; c < 7; ++c) sqlite3_bind_text(insert, c + 1, fields[c].c_str(), -1, SQLITE_STATIC);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    const bool committed = sqlite3_exec(handle, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(handle);
    const double storeSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!committed) {
      state.SkipWithError("SQLCipher baseline failed");
      break;
    }
    state.SetIterationTime(readSeconds + storeSeconds);
  }
}

void BM_PeakMemory_Export(benchmark::State& state) {
  const auto& records = Records();
  std::string blocks = Scratch("records.bin");
  {
    std::ofstream out(blocks, std::ios::binary);
    out.write(reinterpret_cast<const char*>(records.data()),
              std::streamsize(records.size() * sizeof(TestRecord)));
  }
  std::string out = Scratch("export-memory.xls");
  std::string lib = vorlix::testing::DistFolder() + "bin/libSheetwork.so";
  long kb = -1;
  for (auto _ : state) {
    kb = PeakKb("export '" + lib + "' '" + Template() + "' '" + out + "' '" + blocks + "'");
    if (kb < 0) {
      state.SkipWithError("peak helper failed");
      break;
    }
  }
  double held = double(records.size() * sizeof(TestRecord));
  state.counters["peak_MB"] = double(kb) * 1024 / 1e6;
  state.counters["records_MB"] = held / 1e6;
  state.counters["peak_per_data"] = double(kb) * 1024 / held;
  state.counters["peak_per_file"] = double(kb) * 1024 / double(FileSize(out));
}

void BM_PeakMemory_Read(benchmark::State& state) {
  const std::string& path = FullWorkbook();
  long kb = -1;
  for (auto _ : state) {
    kb = PeakKb("read '" + path + "'");
    if (kb < 0) {
      state.SkipWithError("peak helper failed");
      break;
    }
  }
  double held = double(FileSize(path));
  state.counters["peak_MB"] = double(kb) * 1024 / 1e6;
  state.counters["file_MB"] = held / 1e6;
  state.counters["peak_per_data"] = double(kb) * 1024 / held;
}

BENCHMARK(BM_Export_DataExporter)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Export_Xlwt)->Iterations(2)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Read_Sheetwork)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Read_Xlrd)->Iterations(2)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Import_ImportData)->Arg(kRecords)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Import_XlrdAndSqlcipher)->Arg(kRecords)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PeakMemory_Export)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory_Read)->Iterations(1)->Unit(benchmark::kMillisecond);

const bool kRatios = [] {
  vorlix::bench::ReportRatio("export of 65,535 records: DataExporter / python3-xlwt",
                             "BM_Export_DataExporter", "BM_Export_Xlwt");
  vorlix::bench::ReportRatio("reading a 65,535-row workbook: Sheetwork / python3-xlrd",
                             "BM_Read_Sheetwork", "BM_Read_Xlrd");
  vorlix::bench::ReportRatio(
      "importing a 65,535-row workbook: ImportData / python3-xlrd + SQLCipher in one transaction",
      "BM_Import_ImportData/65535", "BM_Import_XlrdAndSqlcipher/65535");
  return true;
}();

}  // namespace
