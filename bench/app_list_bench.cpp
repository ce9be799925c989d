// The record list at lab scale: a search that answers 100,000 records fills the list (search
// through the record store, rows and m_RowRecords, the view painted), against the raw SQLCipher
// query reading the same rows into records; and scrolling the filled list page by page.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDate>
#include <QScrollBar>
#include <QTableView>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "program_folder.h"
#include "commands/record_commands.h"
#include "records/record_list_model.h"
#include "records/record_list_view.h"
#include "vorlix/recstore_client.h"
#include "window/main_window.h"

namespace {

// The search benchmark reports an error unless the list ends with exactly this many rows.
constexpr int kRecords = 100000;

// One QApplication is made on first use and serves the whole process. Its argc and argv are static
// because Qt requires them to stay valid for the application's lifetime. setenv with 0 keeps a
// QT_QPA_PLATFORM that is already set.
QApplication& App() {
  static int argc = 1;
  static char name[] = "app_list_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  return *app;
}

std::string ItemDb() { return vorlix::testing::ScratchFolder() + "db/item.db"; }

// The 30 s busy timeout makes a statement wait on a locked database instead of failing at once
// with SQLITE_BUSY.
sqlite3* OpenRaw() {
  sqlite3* db = nullptr;
  sqlite3_open(ItemDb().c_str(), &db);
  sqlite3_key(db, "wexbotk_db", 10);
  sqlite3_busy_timeout(db, 30000);
  return db;
}

// The record database with kRecords records spread over the last 30 days, written through raw
// SQLCipher into the schema that the record store creates.
void Populate() {
  // Runs once per process; later benchmarks reuse the filled database.
  static bool done = false;
  if (done) return;
  done = true;
  { vorlix::RecstoreClient create; }
  sqlite3* db = OpenRaw();
  // Turning synchronous off and using one transaction lets all the inserts commit together.
  sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN;", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "insert into itemInfo(Analyte,SampleNum,CheckData,Unit,CheckTime,"
                     "SampleSource,SampleType,MachineType) values(?,?,?,?,?,?,?,?)",
                     -1, &insert, nullptr);
  const char* items[] = {"GLU", "TC", "TG", "ALT", "AST", "CREA", "UA", "CRP"};
  for (int i = 0; i < kRecords; ++i) {
    // i % 28 keeps every record within the last 28 days, inside the 30-day search range, so a
    // default search returns all of them.
    const std::string day =
        QDate::currentDate().addDays(-(i % 28)).toString("yyyy/MM/dd").toStdString();
    char time[32], sample[32], value[32];
    // For example, i = 61 gives the time 13:01:01.
    snprintf(time, sizeof(time), "%s %02d:%02d:%02d", day.c_str(), i % 24, i % 60, (i / 60) % 60);
    snprintf(sample, sizeof(sample), "2024A%06d", i);
    // For example, i = 1234 gives "234.234".
    snprintf(value, sizeof(value), "%d.%03d", i % 500, i % 1000);
    const char* texts[8] = {items[i % 8], sample, value, "mmol/L", time, "Ward 3", "Serum", "VX-2000"};
    // SQLITE_TRANSIENT makes SQLite copy each text, because the buffers are rewritten on the next
    // pass.
    for (int c = 0; c < 8; ++c) sqlite3_bind_text(insert, c + 1, texts[c], -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    // Resetting lets the same statement run again; the next pass binds new values.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Populates the database and shows a window with its libraries connected, ready to search.
struct ShownView {
  ShownView() {
    App();
    Populate();
    window = std::make_unique<MainWindow>();
    window->resize(1100, 700);
    window->show();
    window->Commands().ConnectLibraries();
    QCoreApplication::processEvents();
  }
  std::unique_ptr<MainWindow> window;
};

// Each iteration runs a full search, forces a paint and then drains the events. The row count is
// checked once, after the loop.
void BM_SearchFillsList100k(benchmark::State& state) {
  ShownView shown;
  for (auto _ : state) {
    shown.window->Commands().RunSearch();
    shown.window->List()->viewport()->repaint();
    QCoreApplication::processEvents();
  }
  if (shown.window->Commands().Model()->rowCount() != kRecords) state.SkipWithError("wrong row count");
  state.counters["rows"] = shown.window->Commands().Model()->rowCount();
}

// Reads the same date range straight from SQLite into TestRecord, field by field, as the baseline
// for the search.
void BM_RawQuery100kBaseline(benchmark::State& state) {
  App();
  Populate();
  const std::string from = QDate::currentDate().addDays(-30).toString("yyyy/MM/dd").toStdString();
  const std::string to = QDate::currentDate().toString("yyyy/MM/dd").toStdString();
  // From 30 days back at 00:00:00 to today at 23:59:59, so every populated record is selected.
  const std::string sql = "select * from itemInfo WHERE CheckTime>='" + from +
                          " 00:00:00' AND CheckTime<='" + to + " 23:59:59';";
  sqlite3* db = OpenRaw();
  for (auto _ : state) {
    std::vector<TestRecord> records;
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr);
    while (sqlite3_step(query) == SQLITE_ROW) {
      TestRecord r = {};
      r.ID = sqlite3_column_int(query, 0);
      char* fields[8] = {r.Analyte, r.SampleNum, r.CheckData, r.Unit,
                         r.CheckTime, r.SampleSource, r.SampleType, r.MachineType};
      // Column 0 is the ID, so the eight text columns start at 1, each copied with its field's
      // width.
      const size_t widths[8] = {128, 64, 64, 32, 32, 64, 64, 64};
      for (int c = 0; c < 8; ++c) {
        const unsigned char* text = sqlite3_column_text(query, c + 1);
        vorlix::CopyField(fields[c], widths[c], text != nullptr ? reinterpret_cast<const char*>(text) : "");
      }
      records.push_back(r);
    }
    sqlite3_finalize(query);
    benchmark::DoNotOptimize(records.data());
  }
  sqlite3_close(db);
}

// One page down in the filled list, painted.
void BM_ScrollPage100k(benchmark::State& state) {
  ShownView shown;
  // One search before the loop means scrolling is measured on a filled list.
  shown.window->Commands().RunSearch();
  QScrollBar* bar = shown.window->List()->verticalScrollBar();
  int value = 0;
  for (auto _ : state) {
    value += bar->pageStep();
    // After the last page the position wraps to the top, so every iteration still moves the list.
    if (value > bar->maximum()) value = 0;
    bar->setValue(value);
    shown.window->List()->viewport()->repaint();
  }
}

BENCHMARK(BM_SearchFillsList100k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_RawQuery100kBaseline)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ScrollPage100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// The comma expression registers the ratio report during static initialisation; the bool's value
// is never read.
const bool registered =
    (vorlix::bench::ReportRatio("100,000-record search filling the list (target < 2 s)",
                                "BM_SearchFillsList100k", "BM_RawQuery100kBaseline"),
     true);

}  // namespace
