// "Make report…" against the real record store, its standards catalogue and the real spreadsheet
// library with the shipped report template and inner-data workbook; reports read back with
// python3-xlrd.
#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <filesystem>
#include <fstream>

#include "app_test_support.h"
#include "commands/record_commands.h"
#include "commands/report_command.h"
#include "dialogs/report_dialog.h"
#include "program_folder.h"
#include "records/record_list_model.h"
#include "texts.h"
#include "window/main_window.h"

namespace fs = std::filesystem;
using apptest::MakeRecord;

namespace {

// Must match one of the entries that the report dialog's standard box offers.
const char kAdult[] = "Adult reference intervals";
const std::string kOracle = std::string(APP_TEST_DIR) + "/workbook_oracle.py";

std::string Scratch(const std::string& name) { return vorlix::testing::ScratchFolder() + name; }

// The report's first sheet as xlrd reads it: one list of cell texts per row ("#n" for numbers).
std::vector<QStringList> ReadBack(const std::string& path) {
  // The helper prints one line per row with tab-separated cells, into a file that is then read and
  // split.
  const std::string out = Scratch("oracle-out.txt");
  EXPECT_EQ(vorlix::testing::RunCommand("/usr/bin/python3 '" + kOracle + "' read '" + path +
                                        "' > '" + out + "'"),
            0);
  std::vector<QStringList> rows;
  // A trailing newline gives a last row with a single empty cell.
  for (const QString& line : QString::fromStdString(vorlix::testing::ReadFile(out)).split('\n')) {
    rows.push_back(line.split('\t'));
  }
  return rows;
}

struct ReportCommandTest : ::testing::Test {
  // Once per suite: the standards catalogue and both workbooks are copied, and three records from
  // today are stored. UA gets "umol/L" because its item starts with 'U'; GLU and ALT get "mmol/L".
  static void SetUpTestSuite() {
    apptest::App();
    for (const char* file : {"db/stand.db", "inner/report_en.xls", "inner/inner_data.xls"}) {
      ASSERT_TRUE(vorlix::testing::CopyFromDist(file)) << file;
    }
    for (const auto& [item, value] : {std::pair{"GLU", "5.6"}, {"ALT", "30"}, {"UA", "310"}}) {
      apptest::Store(MakeRecord(item, "S1", value, apptest::Today(), item[0] == 'U' ? "umol/L" : "mmol/L"));
    }
  }
  void SetUp() override {
    // Each test gets new commands with a fixed last-thirty-days range, and the search must list
    // exactly the three suite records.
    commands = std::make_unique<RecordCommands>();
    commands->SetCriteriaSource(apptest::LastThirtyDays);
    commands->ConnectLibraries();
    commands->RunSearch();
    ASSERT_EQ(commands->Model()->rowCount(), 3);
    fs::create_directories(Scratch("reports"));
  }
  // Answers the report dialog with a title and a standard.
  void Answer(const QString& title, const QString& standard) {
    // Copies the title and the standard, and uses this for `standards`. It records every offered
    // standard, fills in the fields and clicks ok.
    prompt.onDialog = [=, this](QDialog* dialog) {
      // There is no type check, so this answer may be installed only when the next dialog is the
      // report dialog.
      auto* report = static_cast<ReportDialog*>(dialog);
      standards.clear();
      for (int i = 0; i < report->StandardBox()->count(); ++i) {
        standards << report->StandardBox()->itemText(i);
      }
      report->TitleEdit()->setText(title);
      report->StandardBox()->setCurrentText(standard);
      report->findChild<QPushButton*>("ok")->click();
      return dialog->result();
    };
  }
  // Checks the rows whose item is one of `items`.
  void Check(const QStringList& items) {
    // Every row's check is set explicitly, so rows not named are unchecked, and an empty list
    // unchecks all of them.
    for (int row = 0; row < commands->Model()->rowCount(); ++row) {
      const QString item = commands->Model()->Text(row, RecordListModel::ColumnAnalyte);
      commands->Model()->SetChecked(row, items.contains(item));
    }
  }

  apptest::ScriptedPrompt prompt;
  std::unique_ptr<RecordCommands> commands;
  QStringList standards;
};

TEST_F(ReportCommandTest, ReportsTheCheckedRowsWithTheChosenStandard) {
  Check({"GLU", "UA"});
  Answer("Ward 3 ", kAdult);
  // The name has no extension; the command adds ".xls", as the path built below expects.
  prompt.saveFile = QString::fromStdString(Scratch("reports/ward3"));  // ".xls" is added
  commands->OnMakeReport();

  const QString path = prompt.saveFile + ".xls";
  // Exactly one message, naming the saved path, and that same file handed on to be shown.
  ASSERT_EQ(prompt.Texts(), QStringList({"Report saved:\n" + path}));
  EXPECT_EQ(prompt.shownFiles, QStringList({path}));
  EXPECT_TRUE(standards.contains(kAdult)) << standards.join("|").toStdString();
  // The dialog offers exactly ReportCommand::Standards(), in the same order.
  EXPECT_EQ(standards, ReportCommand::Standards());

  const std::vector<QStringList> rows = ReadBack(path.toStdString());
  // Sheet rows 1 to 6 are headings, rows 7 and 8 hold the two checked records, and row 9 must
  // exist for the ALT check. rows[i] is sheet row i + 1.
  ASSERT_GE(rows.size(), 9u);
  EXPECT_EQ(rows[0].value(1), "Ward 3 Test Report");
  EXPECT_TRUE(rows[3].value(3).startsWith(QDate::currentDate().toString("yyyy-MM-dd")))
      << rows[3].join('|').toStdString();
  // Row 7 on, one per checked record in list order: number, item, unit, value, inner text,
  // reference text under the standard.
  QStringList expected[] = {
      {"", "#1", "GLU", "mmol/L", "5.6", "Glucose: plasma glucose, fasting sample",
       "3.9-6.1 mmol/L (fasting)"},
      {"", "#2", "UA", "umol/L", "310", "Uric acid", "150-420 umol/L"}};
  // The list may put UA before GLU. If so, the expectations are swapped, and the numbers are then
  // rewritten by position to #1 and #2.
  if (commands->Model()->Text(0, RecordListModel::ColumnAnalyte) == "UA") std::swap(expected[0], expected[1]);
  for (int i = 0; i < 2; ++i) {
    expected[i][1] = "#" + QString::number(i + 1);
    // Compares the first seven cells; the first of them is empty.
    EXPECT_EQ(rows[6 + i].mid(0, 7), expected[i]) << "row " << 7 + i;
  }
  // Row 9 follows the two records and must not be the unchecked ALT record.
  EXPECT_NE(rows[8].value(2), "ALT") << "an unchecked row was reported";
}

TEST_F(ReportCommandTest, SaysWhyNoReportIsMade) {
  const QString folder = QString::fromStdString(Scratch("reports/"));
  // Each case expects one error message with the error caption, no file shown and no file written.
  struct Case {
    const char* name;
    QStringList checked;
    // Runs after the rows are checked and before the command.
    std::function<void()> before;  // breaks something
    QString saveAs;
    QString message;  // the start of the one message shown
  } cases[] = {
      {"NoneChecked", {}, [] {}, folder + "a.xls", "No record is checked."},
      {"NoFolder", {"GLU"}, [] {}, folder + "no/such/folder/b.xls",
       "The report cannot be saved in this folder"},
      {"NoInnerData", {"GLU"},
       [] { fs::remove(Scratch("inner/inner_data.xls")); }, folder + "c.xls",
       "The inner data workbook, which gives the items' texts, is missing"},
      {"UnreadableInnerData", {"GLU"},
       [] { std::ofstream(Scratch("inner/inner_data.xls")) << "not a workbook"; }, folder + "d.xls",
       "The report could not be made"},
      {"NoTemplate", {"GLU"},
       [] { fs::remove(Scratch("inner/report_en.xls")); }, folder + "e.xls",
       "The report template is missing"},
  };
  // The cases share the scratch folder and run in order. When NoTemplate runs, the inner data
  // workbook is still the unreadable file written by the case before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompt.messages.clear();
    prompt.shownFiles.clear();
    Check(c.checked);
    c.before();
    Answer("T", kAdult);
    prompt.saveFile = c.saveAs;
    commands->OnMakeReport();
    ASSERT_EQ(prompt.Texts().size(), 1);
    EXPECT_TRUE(prompt.Texts()[0].startsWith(c.message)) << prompt.Texts()[0].toStdString();
    EXPECT_EQ(prompt.messages[0].caption, texts::kErrorTips);
    EXPECT_TRUE(prompt.shownFiles.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(c.saveAs)) << "a file was written";
  }
  // Restores both shipped workbooks so that later tests in the suite find them again.
  ASSERT_TRUE(vorlix::testing::CopyFromDist("inner/inner_data.xls"));
  ASSERT_TRUE(vorlix::testing::CopyFromDist("inner/report_en.xls"));
}

// A rejected report dialog asks for no file name. An accepted dialog followed by a cancelled save
// dialog asks once and then shows nothing.
TEST_F(ReportCommandTest, CancelledDialogOrSaveAsksNothingMore) {
  Check({"GLU"});
  prompt.onDialog = [](QDialog* dialog) {
    dialog->reject();
    return dialog->result();
  };
  commands->OnMakeReport();
  EXPECT_TRUE(prompt.saveTitles.isEmpty());
  Answer("T", kAdult);
  // An empty save answer stands for the cancelled save dialog.
  prompt.saveFile.clear();  // the save dialog cancelled
  commands->OnMakeReport();
  EXPECT_EQ(prompt.saveTitles.size(), 1);
  EXPECT_TRUE(prompt.messages.empty());
}

// The window's own Make report action must be the very object found in both the context menu and
// the Report menu.
TEST_F(ReportCommandTest, TheCommandSitsInTheReportMenuAndTheListsContextMenu) {
  MainWindow window;
  QAction* make = window.MakeReportAction();
  ASSERT_NE(make, nullptr);
  EXPECT_EQ(make->text(), QString::fromUtf8("Make report\u2026"));
  EXPECT_TRUE(window.ContextMenu()->actions().contains(make));
  QMenu* reportMenu = nullptr;
  for (QAction* menu : window.menuBar()->actions()) {
    if (menu->text() == "Report") reportMenu = menu->menu();
  }
  ASSERT_NE(reportMenu, nullptr);
  EXPECT_TRUE(reportMenu->actions().contains(make));
  EXPECT_TRUE(reportMenu->actions().contains(window.Command(32779)));  // CreateReport stays
  // The window has its own commands with no checked row, so the action shows the no-record
  // message.
  make->trigger();  // the window's list has no checked row
  EXPECT_EQ(prompt.Texts().size(), 1);
  EXPECT_TRUE(prompt.Texts().value(0).startsWith("No record is checked."));
}

}  // namespace
