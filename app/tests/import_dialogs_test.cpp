// LoaclImport as the user meets it: the preview before storing, the progress dialog with Cancel
// and the summary afterwards, against the real record store and spreadsheet library in a scratch
// program folder; workbooks written by python3-xlwt; the user scripted.
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "app_test_support.h"
#include "commands/record_commands.h"
#include "dialogs/import_preview_dialog.h"
#include "program_folder.h"
#include "records/record_list_model.h"
#include "texts.h"

namespace {

// The Python helper script that writes and reads the test workbooks; APP_TEST_DIR is defined by
// the build.
const std::string kOracle = std::string(APP_TEST_DIR) + "/workbook_oracle.py";
// The heading is sheet row 1 of every test workbook, with eight tab-separated columns.
const std::string kHeading = "No.\tSample index\tItem\tValue\tUnit\tTime\tSource\tType\n";

// The name is appended to the scratch folder path directly; no separator is added here.
std::string Scratch(const std::string& name) { return vorlix::testing::ScratchFolder() + name; }

// Writes an .xls workbook from tab-separated rows with python3-xlwt; returns its path.
std::string WriteXls(const std::string& name, const std::string& rows) {
  // The rows go through a text file because the helper reads them from standard input.
  const std::string path = Scratch(name), in = Scratch("oracle-in.txt");
  std::ofstream(in) << rows;
  const int status = vorlix::testing::RunCommand("/usr/bin/python3 '" + kOracle + "' write-xls '" +
                                                 path + "' < '" + in + "'");
  // A nonzero status fails the test, but the path is still returned to the caller.
  EXPECT_EQ(status, 0);
  return path;
}

// Rows 2-7 of a workbook from 2019, well outside the list's default date range: two stored
// rows, one with an ISO 8601 time, one row whose time is not a time, a blank row, a row without a
// time and another stored row.
std::string MixedRows() {
  // Sheet rows 2, 3 and 7 can be stored (a slash time, an ISO 8601 time and a slash time). Row 4
  // is skipped for its time and row 6 for having none. Row 5 is blank. The expected counts are
  // therefore 3 stored, 2 skipped and 1 blank.
  return kHeading +
         "1\tX1\tCRP\t3.1\tmg/L\t2019/03/04 08:00:00\tICU\tPlasma\n"
         "2\tX2\tCRP\t4.2\tmg/L\t2019-03-05T09:30\tICU\tPlasma\n"
         "3\tX3\tCRP\t1.0\tmg/L\tyesterday\tICU\tPlasma\n"
         "4\t\t\t\t\t\t\t\n"
         "5\tX5\tCRP\t2.0\tmg/L\t\tICU\tPlasma\n"
         "6\tX6\tGLU\t5.5\tmmol/L\t2019/03/06 10:00:00\tWard 3\tSerum\n";
}

// Empty lines are kept, so a text that ends with a newline yields a last element of "".
QStringList Lines(const QString& text) { return text.split('\n'); }

// ImportWithProgress as bound, and a stand-in that passes the real import a receiver which holds
// the import at its first progress report until the program asks it to stop.
ImportWithProgressFn g_realImport = nullptr;

// Passes rows and skipped rows straight to the program's receiver and holds only progress reports.
class HoldingReceiver final : public ImportCallBack {
 public:
  explicit HoldingReceiver(ImportCallBack* inner) : m_inner(inner) {}
  ~HoldingReceiver() = default;
  void OnImportRow(int row, const TestRecord* record) override { m_inner->OnImportRow(row, record); }
  void OnSkippedRow(int row, int reason, const char* text) override {
    m_inner->OnSkippedRow(row, reason, text);
  }
  // Asks the inner receiver again every 10 ms for up to 30 s. It returns false as soon as the
  // inner receiver does, which stops the import. If that never happens it returns true after 30 s,
  // so every report is held until the program asks to stop.
  bool OnImportProgress(int done, int total) override {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      if (!m_inner->OnImportProgress(done, total)) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

 private:
  ImportCallBack* m_inner;
};

// Has the ImportWithProgressFn signature so that it can replace the bound entry. g_realImport must
// be set before it is called, and the holder lives only for the length of the call.
bool HeldImport(const char* path, ImportCallBack* callback, ImportSummary* summary) {
  HoldingReceiver holding(callback);
  return g_realImport(path, &holding, summary);
}

struct ImportDialogsTest : ::testing::Test {
  // Runs once per suite: the application object and the shipped items catalogue are needed by
  // every test.
  static void SetUpTestSuite() {
    apptest::App();
    ASSERT_TRUE(vorlix::testing::CopyFromDist("items/items.xml"));
  }

  // Sends each stored record's ID, with every other field zeroed, to OperaterData; each test then
  // expects an empty store.
  void SetUp() override {
    vorlix::RecstoreClient store;
    for (const TestRecord& r : apptest::StoredRecords()) {
      TestRecord deletion = {};
      deletion.ID = r.ID;
      store->OperaterData(nullptr, &deletion);
    }
    // The list's date range starts as the last thirty days, and each test compares against that
    // value.
    criteria = apptest::LastThirtyDays();
    commands = std::make_unique<RecordCommands>();
    // The range is read through this lambda on every search, so a widening done by the cover
    // callback is seen by later searches.
    commands->SetCriteriaSource([this] { return criteria; });
    // Only ever widens the range. Dates compare as strings, which orders them correctly in the
    // fixed "yyyy/MM/dd" form; for example, "2019/03/04" replaces a later start date.
    commands->SetDateRangeCover([this](const QString& first, const QString& last) {
      if (first < criteria.startDate) criteria.startDate = first;
      if (last > criteria.endDate) criteria.endDate = last;
    });
    commands->ConnectLibraries();
  }

  // Imports `path`, answering the preview with `accept` after `inspect` has looked at it.
  void Import(const std::string& path, bool accept,
              const std::function<void(ImportPreviewDialog*)>& inspect = {}) {
    // Reset for each import, so a test can tell whether the preview was reached at all.
    previews = 0;
    // Captures `inspect` by reference, so it may run only while Import is on the stack; `accept`
    // is copied.
    prompt.onDialog = [&, accept](QDialog* dialog) {
      auto* preview = qobject_cast<ImportPreviewDialog*>(dialog);
      EXPECT_NE(preview, nullptr);
      // Any other dialog is rejected after the failure is recorded, so the command does not wait
      // on it.
      if (preview == nullptr) return int(QDialog::Rejected);
      ++previews;
      if (inspect) inspect(preview);
      if (accept) {
        EXPECT_TRUE(preview->ImportButton()->isEnabled());
        // Clicking sets the dialog's result, and that result is what the scripted prompt hands
        // back.
        preview->ImportButton()->click();
      } else {
        preview->findChild<QPushButton*>("cancelButton")->click();
      }
      return preview->result();
    };
    // The scripted answer to the file chooser that OnLoaclImport opens.
    prompt.files = {QString::fromStdString(path)};
    commands->OnLoaclImport();
  }

  // The texts of one column, in the model's row order.
  QStringList Column(int column) const {
    QStringList values;
    for (int row = 0; row < commands->Model()->rowCount(); ++row) {
      values << commands->Model()->Text(row, column);
    }
    return values;
  }

  apptest::ScriptedPrompt prompt;
  PanelTexts criteria;
  int previews = 0;
  std::unique_ptr<RecordCommands> commands;
};

// The preview lists 3 rows in 7 columns, because the sheet's "No." column is not shown. Cancel
// stores nothing and leaves the date range unchanged.
TEST_F(ImportDialogsTest, PreviewShowsRowsAsStoredAndSkippedRowsAndCancelStoresNothing) {
  const std::string path = WriteXls("mixed.xls", MixedRows());
  Import(path, false, [](ImportPreviewDialog* preview) {
    QTableWidget* rows = preview->RowsTable();
    ASSERT_EQ(rows->rowCount(), 3);
    ASSERT_EQ(rows->columnCount(), 7);
    EXPECT_EQ(rows->horizontalHeaderItem(0)->text(), "Sample index");
    EXPECT_EQ(rows->horizontalHeaderItem(6)->text(), "Sample type");
    // Sheet row numbers, and the ISO 8601 time in the stored form.
    EXPECT_EQ(rows->verticalHeaderItem(0)->text(), "2");
    EXPECT_EQ(rows->verticalHeaderItem(1)->text(), "3");
    EXPECT_EQ(rows->verticalHeaderItem(2)->text(), "7");
    EXPECT_EQ(rows->item(1, 0)->text(), "X2");
    // The ISO input "2019-03-05T09:30" is shown in the stored form, with seconds added.
    EXPECT_EQ(rows->item(1, 4)->text(), "2019/03/05 09:30:00");
    // Column indices are one less than on the sheet, since "No." is dropped: column 1 is the item.
    EXPECT_EQ(rows->item(2, 1)->text(), "GLU");
    EXPECT_EQ(rows->item(2, 5)->text(), "Ward 3");

    QTableWidget* skips = preview->SkipsTable();
    ASSERT_EQ(skips->rowCount(), 2);
    // Row 4 is skipped for "yesterday" and row 6 for its empty time. Blank row 5 is not listed,
    // but it is counted below.
    EXPECT_EQ(skips->item(0, 0)->text(), "4");
    EXPECT_TRUE(skips->item(0, 1)->text().contains("\"yesterday\" is not a date and time"));
    EXPECT_EQ(skips->item(1, 0)->text(), "6");
    EXPECT_EQ(skips->item(1, 1)->text(), "no testing time");
    const QString count = preview->CountLabel()->text();
    EXPECT_TRUE(count.contains("3 record(s) will be stored")) << count.toStdString();
    EXPECT_TRUE(count.contains("2 row(s) will be skipped")) << count.toStdString();
    EXPECT_TRUE(count.contains("1 blank row(s)")) << count.toStdString();
  });
  EXPECT_EQ(previews, 1);
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_TRUE(apptest::StoredRecords().empty());
  EXPECT_EQ(criteria.startDate, apptest::LastThirtyDays().startDate);
}

TEST_F(ImportDialogsTest, ConfirmStoresTheRowsSummarisesAndListsTheImportedRecords) {
  // One record from today is already stored and listed, so the list must afterwards show old and
  // new records together.
  apptest::Store(apptest::MakeRecord("GLU", "TODAY", "1.0"));
  commands->RunSearch();
  ASSERT_EQ(commands->Model()->rowCount(), 1);

  Import(WriteXls("mixed.xls", MixedRows()), true);
  // Exactly one message: the summary, with one "  Row n: " line for each skipped row.
  ASSERT_EQ(prompt.messages.size(), 1u);
  const QStringList lines = Lines(prompt.messages[0].text);
  EXPECT_EQ(lines.first(), "Load manually successfully");
  EXPECT_TRUE(lines.contains("Records stored: 3")) << lines.join('|').toStdString();
  EXPECT_TRUE(lines.contains("Rows skipped: 2"));
  EXPECT_TRUE(lines.contains("Blank rows passed over: 1"));
  ASSERT_EQ(lines.filter("  Row ").size(), 2);
  EXPECT_TRUE(lines.filter("  Row ")[0].startsWith("  Row 4: "));
  EXPECT_TRUE(lines.filter("  Row ")[1].startsWith("  Row 6: "));
  EXPECT_EQ(apptest::StoredRecords().size(), 4u);

  // The date range now reaches back to the imported records, which are listed with the others.
  EXPECT_EQ(criteria.startDate, "2019/03/04");
  EXPECT_EQ(criteria.endDate, apptest::LastThirtyDays().endDate);
  QStringList listed = Column(RecordListModel::ColumnSampleNum);
  // Sorted because the list order is not part of what is checked.
  listed.sort();
  EXPECT_EQ(listed, QStringList({"TODAY", "X1", "X2", "X6"}));
}

TEST_F(ImportDialogsTest, SummaryNamesTheFirstTwentySkippedRows) {
  std::string rows = kHeading;
  // Sheet rows 2 to 26 each have the time "soon" and are all skipped. The good row is row 27.
  for (int i = 0; i < 25; ++i) rows += "1\tB" + std::to_string(i) + "\tCRP\t1\tmg/L\tsoon\tICU\tPlasma\n";
  rows += "1\tOK\tCRP\t1\tmg/L\t2020-01-02 03:04:05\tICU\tPlasma\n";
  Import(WriteXls("many-skipped.xls", rows), true, [](ImportPreviewDialog* preview) {
    EXPECT_EQ(preview->SkipsTable()->rowCount(), 25);
  });
  ASSERT_EQ(prompt.messages.size(), 1u);
  const QStringList lines = Lines(prompt.messages[0].text);
  EXPECT_EQ(lines.first(), "Load manually successfully");
  EXPECT_TRUE(lines.contains("Records stored: 1"));
  EXPECT_TRUE(lines.contains("Rows skipped: 25"));
  // Only lines naming a sheet row count. Twenty are named, rows 2 to 21, and the last line covers
  // 25 - 20 = 5 more.
  const QStringList named = lines.filter(QRegularExpression("^  Row \\d+: "));
  ASSERT_EQ(named.size(), 20);
  EXPECT_TRUE(named.first().startsWith("  Row 2: "));
  EXPECT_TRUE(named.last().startsWith("  Row 21: "));
  EXPECT_EQ(lines.last(), "  ... and 5 more");
  // The single stored record is listed once the range has widened to reach its date.
  EXPECT_EQ(Column(RecordListModel::ColumnSampleNum), QStringList({"OK"}));
}

// With no storable row, the Import button is disabled. The preview is rejected, and neither a
// summary nor a stored record follows.
TEST_F(ImportDialogsTest, WorkbookWithoutStorableRowCannotBeConfirmed) {
  const std::string rows = kHeading + "1\tB\tCRP\t1\tmg/L\tsoon\tICU\tPlasma\n";
  prompt.onDialog = [](QDialog* dialog) {
    auto* preview = qobject_cast<ImportPreviewDialog*>(dialog);
    EXPECT_FALSE(preview->ImportButton()->isEnabled());
    return int(QDialog::Rejected);
  };
  prompt.files = {QString::fromStdString(WriteXls("none-storable.xls", rows))};
  commands->OnLoaclImport();
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_TRUE(apptest::StoredRecords().empty());
}

TEST_F(ImportDialogsTest, FailuresSayWhatHappenedAndStoreNothing) {
  // Written in text mode; only the extension looks like a workbook.
  std::ofstream(Scratch("text.xls")) << "plain text, not a workbook";
  // A compound file signature followed by nothing: a damaged workbook.
  std::ofstream(Scratch("truncated.xls"), std::ios::binary)
      << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << std::string(100, '\0');
  // Messages are cleared for each file so that its single message is checked alone; `previews` is
  // reset inside Import.
  for (const char* name : {"text.xls", "truncated.xls", "missing.xls"}) {
    SCOPED_TRACE(name);
    prompt.messages.clear();
    Import(Scratch(name), true);
    // Each failure is reported before any preview is shown.
    EXPECT_EQ(previews, 0);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages[0].text.startsWith("No record was read from the file:"));
    EXPECT_TRUE(prompt.messages[0].text.contains(QString::fromStdString(Scratch(name))));
  }
  EXPECT_TRUE(apptest::StoredRecords().empty());
}

TEST_F(ImportDialogsTest, CancelDuringProgressStoresNothingAndTheWindowKeepsWorking) {
  vorlix::Binding<SheetworkEntries>& sheetwork = commands->Exporter().Sheetwork();
  // Keeps the bound entry, then replaces it so that the real import runs but is held at its first
  // progress report.
  g_realImport = sheetwork->ImportWithProgress;
  sheetwork.ReplaceEntry(&SheetworkEntries::ImportWithProgress, ImportWithProgressFn(&HeldImport));

  // Ticks every 50 ms; a count that keeps rising shows that the window's event loop ran while the
  // import was held.
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(50);
  QString shownLabel;
  bool clicked = false;
  // Every 20 ms, looks for a visible progress dialog. Once its label shows the count, it tries a
  // second import and clicks Cancel, and `clicked` makes this happen only once.
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* progress = qobject_cast<QProgressDialog*>(window);
      if (progress == nullptr || !progress->isVisible() || clicked) continue;
      shownLabel = progress->labelText();
      // The label shown before the count is known has no " of ".
      if (!shownLabel.contains(" of ")) continue;  // until the count is shown
      auto* cancel = progress->findChild<QPushButton*>();
      ASSERT_NE(cancel, nullptr);
      commands->OnLoaclImport();  // a second import meanwhile is refused
      cancel->click();
      clicked = true;
    }
  });
  watcher.start(20);
  Import(WriteXls("mixed.xls", MixedRows()), true);

  EXPECT_TRUE(clicked);
  // The count is the workbook's 3 storable rows.
  EXPECT_TRUE(shownLabel.endsWith(" of 3 records")) << shownLabel.toStdString();
  // At least 5 ticks means at least about 250 ms of events were handled during the import.
  EXPECT_GE(ticks, 5) << "the window thread kept handling events";
  // Exactly two messages, in order: the refusal of the second import, then the cancellation. No
  // summary follows.
  EXPECT_EQ(prompt.Texts(), QStringList({texts::kBusy, "The import was cancelled. Nothing was stored."}));
  EXPECT_TRUE(apptest::StoredRecords().empty());
  EXPECT_EQ(commands->Model()->rowCount(), 0);
  // Busy is cleared after cancelling, so a later import is accepted.
  EXPECT_FALSE(commands->Busy());
}

}  // namespace
