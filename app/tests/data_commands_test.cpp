// The record editor and the data and report commands against the real record store and the real
// spreadsheet library in a scratch program folder; message boxes, choosers and dialogs answered
// by a scripted prompt; workbooks written and read back by python3-xlwt and python3-xlrd.
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app_test_support.h"
#include "dialogs/record_editor.h"
#include "program_folder.h"
#include "commands/record_commands.h"
#include "records/record_list_model.h"
#include "dialogs/rename_dialog.h"
#include "search/completion.h"
#include "dialogs/export_name_dialog.h"
#include "texts.h"

namespace fs = std::filesystem;
using apptest::MakeRecord;

namespace {

// The workbook oracle script, located through the APP_TEST_DIR build macro; Oracle runs it with
// python3 to write workbooks for import and to read back exported ones.
const std::string kOracle = std::string(APP_TEST_DIR) + "/workbook_oracle.py";

// Joins by plain concatenation, so `name` is taken relative to whatever ScratchFolder returns and
// no separator is added here.
std::string Scratch(const std::string& name) { return vorlix::testing::ScratchFolder() + name; }

// Runs the workbook oracle; `input` goes to its standard input, its output into *output.
int Oracle(const std::string& command, const std::string& path, const std::string& input = "",
           std::string* output = nullptr) {
  // Input and output pass through two fixed scratch files, so each call overwrites the previous
  // call's files and calls must not overlap.
  const std::string in = Scratch("oracle-in.txt"), out = Scratch("oracle-out.txt");
  // The temporary stream is flushed and closed at the end of this statement, so the whole input is
  // on disk before the shell command starts.
  std::ofstream(in) << input;
  // The shell redirects the two scratch files to the script's standard input and output; the tests
  // treat a status of 0 as success.
  const int status = vorlix::testing::RunCommand("/usr/bin/python3 '" + kOracle + "' " + command +
                                                 " '" + path + "' < '" + in + "' > '" + out + "'");
  // The output is read even when the command failed; if the output file cannot be opened, *output
  // becomes empty.
  if (output != nullptr) {
    std::ifstream file(out);
    output->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  return status;
}

// The record that the editor's Save hands to the record store, captured on its way there.
TestRecord g_sent;
// Counts the calls, so a test can check that Save reached the store exactly once; the test resets
// it before use.
int g_sentCount = 0;
// The entry that ReplaceEntry swapped out; it must be set before CaptureOperaterData runs, because
// that function forwards every call to it.
decltype(&::OperaterData) g_realOperaterData = nullptr;
// Copies the record before forwarding it, so g_sent holds exactly what the editor sent, and the
// real entry still stores it.
void CaptureOperaterData(DataCallBack* callback, TestRecord* record) {
  g_sent = *record;
  ++g_sentCount;
  g_realOperaterData(callback, record);
}

// Linear scan over every stored record; an absent ID yields a value-initialised TestRecord whose
// ID is 0, which the delete tests use to prove removal.
TestRecord StoredById(int id) {
  for (const TestRecord& r : apptest::StoredRecords()) {
    if (r.ID == id) return r;
  }
  return TestRecord{};
}

struct DataCommandsTest : ::testing::Test {
  // Runs once for the whole suite: the export template and the items file are copied into the
  // scratch program folder, and the folder that InnerTemplate opens is created.
  static void SetUpTestSuite() {
    apptest::App();
    ASSERT_TRUE(vorlix::testing::CopyFromDist("templete/export_en.xls"));
    ASSERT_TRUE(vorlix::testing::CopyFromDist("items/items.xml"));
    fs::create_directories(Scratch("inner"));
  }

  // Each test gets a new RecordCommands whose search covers the last thirty days, so records
  // stored with today's date are found.
  void SetUp() override {
    // Every test starts from an empty record database.
    vorlix::RecstoreClient store;
    for (const TestRecord& r : apptest::StoredRecords()) {
      // A record carrying only the ID, with every other field empty, asks the store to delete that
      // record.
      TestRecord deletion = {};
      deletion.ID = r.ID;
      store->OperaterData(nullptr, &deletion);
    }
    commands = std::make_unique<RecordCommands>();
    commands->SetCriteriaSource(apptest::LastThirtyDays);
    // The lambda reads `selected` at call time, so a test sets the selected row just before
    // OnEdit; -1 means no row is selected.
    commands->SetSelectionSource([this] { return selected; });
    commands->ConnectLibraries();
  }

  // Stores `n` records (sample indices S1.., items from `items`) and lists them by a search.
  std::vector<int> StoreAndList(int n, const std::vector<std::string>& items = {}) {
    // Each record gets sample index "S<i>", value "<i>.5" and today's date at 10:0<i mod 10>:00;
    // for example i = 2 gives S2, 2.5 and 10:02:00. A non-empty `items` must hold at least `n`
    // names.
    std::vector<int> ids;
    for (int i = 1; i <= n; ++i) {
      const std::string item = items.empty() ? "GLU" : items[static_cast<size_t>(i - 1)];
      ids.push_back(apptest::Store(MakeRecord(item, "S" + std::to_string(i),
                                              std::to_string(i) + ".5",
                                              apptest::Today(("10:0" + std::to_string(i % 10) + ":00").c_str()))));
    }
    // The row-count check holds only because SetUp emptied the store, so the search finds exactly
    // the `n` records just stored.
    commands->RunSearch();
    EXPECT_EQ(commands->Model()->rowCount(), n);
    return ids;
  }
  // Display text, as formatted by the list; for example a stored value of 1.5 is shown as "1.500".
  QString Cell(int row, int column) const { return commands->Model()->Text(row, column); }
  QStringList Column(int column) const {
    QStringList values;
    for (int row = 0; row < commands->Model()->rowCount(); ++row) values << Cell(row, column);
    return values;
  }
  // Only ticks rows; nothing here clears a tick.
  void Check(std::initializer_list<int> rows) {
    for (int row : rows) commands->Model()->SetChecked(row, true);
  }

  apptest::ScriptedPrompt prompt;
  int selected = -1;  // the list's selected row as Edit sees it
  std::unique_ptr<RecordCommands> commands;
};

// ---- Record editor and Edit ----

TEST_F(DataCommandsTest, EditSendsOnlyTheChangedUnitAndShowsTheRevision) {
  // Stores S1..S3 with values 1.5, 2.5 and 3.5; row 1, which is selected below, is S2.
  const std::vector<int> ids = StoreAndList(3);
  selected = 1;
  g_sentCount = 0;
  QString caption;
  prompt.onDialog = [&](QDialog* dialog) {
    auto* editor = static_cast<COperateDataDlg*>(dialog);
    caption = editor->windowTitle();
    // Replaces OperaterData in the editor's own store binding with the capture, which forwards to
    // the real entry, so the change is still stored.
    g_realOperaterData = editor->Store().ReplaceEntry(&vorlix::RecstoreEntries::OperaterData,
                                                      decltype(&::OperaterData)(&CaptureOperaterData));
    // The editor opens on the selected row: S2's value 2.5 and its time 10:02:00.
    EXPECT_EQ(editor->findChild<QLineEdit*>("1012")->text(), "2.5");
    EXPECT_EQ(editor->findChild<QDateTimeEdit*>("1024")->text().toStdString(), apptest::Today("10:02:00"));
    editor->findChild<QComboBox*>("1022")->setEditText("mg/dL");
    // Button 1017 is Save; after the click the lambda hands the dialog's result back to the
    // prompt.
    editor->findChild<QPushButton*>("1017")->click();
    return dialog->result();
  };
  commands->OnEdit();

  EXPECT_EQ(caption, "Edit (Revise)");
  ASSERT_EQ(g_sentCount, 1);
  EXPECT_EQ(g_sent.ID, ids[1]);
  // Only the sample index and the changed unit are filled; every unchanged field is sent empty.
  EXPECT_STREQ(g_sent.SampleNum, "S2");  // always sent
  EXPECT_STREQ(g_sent.Unit, "mg/dL");
  for (const char* field : {g_sent.Analyte, g_sent.CheckData, g_sent.CheckTime,
                            g_sent.SampleSource, g_sent.SampleType, g_sent.MachineType}) {
    EXPECT_STREQ(field, "");
  }
  EXPECT_EQ(prompt.Texts(), QStringList({"Revise successfully"}));
  const TestRecord stored = StoredById(ids[1]);
  EXPECT_STREQ(stored.Unit, "mg/dL");
  EXPECT_STREQ(stored.Analyte, "GLU");
  EXPECT_STREQ(stored.CheckData, "2.5");
  EXPECT_EQ(Cell(1, RecordListModel::ColumnUnit), "mg/dL");
  // The edited record stays in row 1, shown as number 2, and the row's record in RowRecords
  // carries the new unit as well.
  EXPECT_EQ(Cell(1, RecordListModel::ColumnNumber), "2");  // the row keeps its place
  EXPECT_STREQ(commands->RowRecords().at(1)->Unit, "mg/dL");
}

TEST_F(DataCommandsTest, EditCancelledWritesTheRowAgainUnchanged) {
  // Cancel, button 1018, must leave the value shown as 1.500 and stored as 1.5 despite the "99"
  // typed, and must show no message.
  const std::vector<int> ids = StoreAndList(2);
  selected = 0;
  prompt.onDialog = [&](QDialog* dialog) {
    dialog->findChild<QLineEdit*>("1012")->setText("99");
    dialog->findChild<QPushButton*>("1018")->click();
    return dialog->result();
  };
  commands->OnEdit();
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_EQ(Cell(0, RecordListModel::ColumnValue), "1.500");
  EXPECT_STREQ(StoredById(ids[0]).CheckData, "1.5");
}

// Each refused Save leaves the dialog open with a message; the final reject means nothing reaches
// the store, so the record must still exist.
TEST_F(DataCommandsTest, EditRefusesWhatWouldLoseOrDeleteData) {
  const std::vector<int> ids = StoreAndList(1);
  selected = 0;
  prompt.onDialog = [&](QDialog* dialog) {
    auto* save = dialog->findChild<QPushButton*>("1017");
    auto* item = dialog->findChild<CSearchEdit*>("1001");
    // An empty item is refused; the dialog stays open.
    item->setText("");
    save->click();
    EXPECT_FALSE(dialog->result() == QDialog::Accepted);
    item->setText("GLU");
    // The sample index emptied: the record store would keep it (and, with nothing else
    // changed, delete the record).
    dialog->findChild<CSearchEdit*>("1003")->setText("");
    save->click();
    EXPECT_FALSE(dialog->result() == QDialog::Accepted);
    dialog->reject();
    return dialog->result();
  };
  commands->OnEdit();
  ASSERT_EQ(prompt.Texts().size(), 2);
  EXPECT_EQ(prompt.Texts()[0], texts::kEditInvalid);
  EXPECT_TRUE(prompt.Texts()[1].contains("Sample index")) << prompt.Texts()[1].toStdString();
  EXPECT_EQ(StoredById(ids[0]).ID, ids[0]) << "the record must still be stored";
}

TEST_F(DataCommandsTest, EditCutsLongTextsAtACharacterBoundary) {
  const std::vector<int> ids = StoreAndList(1);
  selected = 0;
  // U+00E9 takes two bytes in UTF-8, so these 200 characters are 400 bytes.
  const QString longItem(200, QChar(0xE9));  // 400 bytes of two-byte characters
  prompt.onDialog = [&](QDialog* dialog) {
    dialog->findChild<CSearchEdit*>("1001")->setText(longItem);
    dialog->findChild<QPushButton*>("1017")->click();
    return dialog->result();
  };
  commands->OnEdit();
  const QString stored = QString::fromUtf8(StoredById(ids[0]).Analyte);
  // The item field holds at most 127 bytes: 63 characters make 126 bytes, and a 64th would make
  // 128, so the text is cut before it rather than through a character.
  EXPECT_EQ(stored, QString(63, QChar(0xE9)));  // 126 bytes: a 64th character would not fit
  EXPECT_EQ(Cell(0, RecordListModel::ColumnAnalyte), stored);
  // The next stored field must keep its value from MakeRecord, which shows the cut text did not
  // run past the item field.
  EXPECT_STREQ(StoredById(ids[0]).SampleSource, "Ward 3");  // the next field is untouched
}

TEST_F(DataCommandsTest, EditWithoutRowsOrSelectionTellsTheUser) {
  // First call with an empty list, second with rows but no selection; each gives its own message
  // and opens no editor.
  commands->OnEdit();
  StoreAndList(2);
  selected = -1;
  commands->OnEdit();
  EXPECT_EQ(prompt.Texts(), QStringList({"No data, please load data!",
                                         "Please specify data to be revised! "}));
}

TEST_F(DataCommandsTest, EditorUnitBoxListsEachTrimmedUnitOnce) {
  // Units " mg/L " and "mg/L" trim to the same text, so the box must list it only once.
  apptest::Store(MakeRecord("GLU", "S1", "1", apptest::Today(), " mg/L "));
  apptest::Store(MakeRecord("GLU", "S2", "1", apptest::Today(), "mg/L"));
  COperateDataDlg editor;
  editor.m_title = "";
  editor.m_Unit = "mg/L";
  editor.show();
  auto* units = editor.findChild<QComboBox*>("1022");
  int count = 0;
  // Counts the entries equal to "mg/L"; a count of 2 would mean the units were not trimmed before
  // duplicates were removed.
  for (int i = 0; i < units->count(); ++i) count += units->itemText(i) == "mg/L";
  EXPECT_EQ(count, 1);
  EXPECT_EQ(units->currentText(), "mg/L");
  // An empty m_title leaves the window title empty.
  EXPECT_EQ(editor.windowTitle(), "");
}

// ---- Delete ----

TEST_F(DataCommandsTest, DeleteRemovesTheCheckedRecordsAndRenumbers) {
  // Deletes S2 and S4 out of S1..S5; the remaining rows are renumbered 1..3, and row 2 now maps to
  // the fifth record.
  const std::vector<int> ids = StoreAndList(5);
  Check({1, 3});
  prompt.answers = {UserPrompt::AnswerYes};
  commands->OnDelete();
  EXPECT_EQ(prompt.Texts(), QStringList({"Delete data or not"}));
  EXPECT_EQ(Column(RecordListModel::ColumnSampleNum), QStringList({"S1", "S3", "S5"}));
  EXPECT_EQ(Column(RecordListModel::ColumnNumber), QStringList({"1", "2", "3"}));
  ASSERT_EQ(commands->RowRecords().size(), 3u);
  EXPECT_EQ(commands->RowRecords().at(2)->ID, ids[4]);
  // Both deleted IDs are gone from the store, so StoredById returns its default record with ID 0.
  EXPECT_EQ(StoredById(ids[1]).ID, 0);
  EXPECT_EQ(StoredById(ids[3]).ID, 0);
  EXPECT_EQ(apptest::StoredRecords().size(), 3u);
}

TEST_F(DataCommandsTest, DeleteAnsweredNoOrWithoutCheckedRowsChangesNothing) {
  // The messages expected below show the order of the checks: an empty list is reported at once;
  // otherwise the question is asked first, and only after Yes does a missing tick give its own
  // message.
  commands->OnDelete();  // empty list
  StoreAndList(3);
  Check({0});
  prompt.answers = {UserPrompt::AnswerNo};
  commands->OnDelete();
  EXPECT_EQ(commands->Model()->rowCount(), 3);
  commands->Model()->SetChecked(0, false);
  prompt.answers = {UserPrompt::AnswerYes};
  commands->OnDelete();
  EXPECT_EQ(prompt.Texts(), QStringList({"No data, please load data!", "Delete data or not",
                                         "Delete data or not", "Please choose data to be deleted!"}));
  EXPECT_EQ(apptest::StoredRecords().size(), 3u);
}

// ---- AnalyteReplace ----

// Fills and saves the item-name replacement dialog.
std::function<int(QDialog*)> Rename(const QString& oldName, const QString& newName) {
  // Clicks Save (button "1"); if the dialog refuses and stays open, it is rejected so the prompt
  // always gets a finished result.
  return [=](QDialog* dialog) {
    dialog->findChild<CSearchEdit*>("32785")->setText(oldName);
    dialog->findChild<CSearchEdit*>("32786")->setText(newName);
    dialog->findChild<QPushButton*>("1")->click();
    if (dialog->result() != QDialog::Accepted) dialog->reject();
    return dialog->result();
  };
}

TEST_F(DataCommandsTest, AnalyteReplaceRenamesEveryCheckedRow) {
  // Items A, B, C and E; rows 0, 1 and 3 are checked.
  const std::vector<int> ids = StoreAndList(4, {"A", "B", "C", "E"});
  Check({0, 1, 3});
  // The old name "X" matches no row, yet every checked row is renamed, so the ticks choose the
  // rows, not the old name.
  prompt.onDialog = Rename("X", "Y");  // the old name does not select rows
  commands->OnAnalyteReplace();
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_EQ(Column(RecordListModel::ColumnAnalyte), QStringList({"Y", "Y", "C", "Y"}));
  EXPECT_EQ(Column(RecordListModel::ColumnNumber), QStringList({"1", "2", "3", "4"}));
  for (int i : {0, 1, 3}) EXPECT_STREQ(StoredById(ids[static_cast<size_t>(i)]).Analyte, "Y");
  EXPECT_STREQ(StoredById(ids[2]).Analyte, "C");
  EXPECT_STREQ(StoredById(ids[0]).SampleNum, "S1");  // only the item changed
}

TEST_F(DataCommandsTest, AnalyteReplaceCancelledOrRefusedChangesNothing) {
  commands->OnAnalyteReplace();  // empty list
  EXPECT_EQ(prompt.Texts(), QStringList({"No data, please load data!"}));
  prompt.messages.clear();
  const std::vector<int> ids = StoreAndList(2, {"A", "B"});
  Check({0, 1});
  commands->OnAnalyteReplace();  // cancelled: no message
  EXPECT_TRUE(prompt.messages.empty());

  prompt.onDialog = Rename("A", "");
  commands->OnAnalyteReplace();
  // 200 one-byte characters are more than the item field's 127 bytes, so the command refuses them
  // with a message.
  prompt.onDialog = Rename("A", QString(200, 'N'));  // longer than the item field
  commands->OnAnalyteReplace();
  ASSERT_EQ(prompt.messages.size(), 2u);
  EXPECT_EQ(prompt.messages[0].text, "Data can not be empty");
  EXPECT_TRUE(prompt.messages[1].text.contains("at most 127 bytes"));
  EXPECT_EQ(Column(RecordListModel::ColumnAnalyte), QStringList({"A", "B"}));
  EXPECT_STREQ(StoredById(ids[0]).Analyte, "A");

  // Clears every tick, so the next rename finds no checked row and says so.
  commands->OnCancelChecks();
  prompt.messages.clear();
  prompt.onDialog = Rename("A", "Z");
  commands->OnAnalyteReplace();
  EXPECT_EQ(prompt.Texts(), QStringList({"No data selected!"}));
}

// ---- Export ----

struct ExportTest : DataCommandsTest {
  // Each export test starts with an empty output folder, and the scripted folder chooser answers
  // with that folder.
  void SetUp() override {
    DataCommandsTest::SetUp();
    fs::remove_all(Scratch("out"));
    fs::create_directories(Scratch("out"));
    prompt.folder = QString::fromStdString(Scratch("out"));
  }
  // Names the export in the name dialog (or cancels it when name is null).
  void NameExport(const char* name) {
    // Captures the pointer itself, so `name` must point to a string that outlives the dialog, such
    // as a literal; button "2" cancels and button "1" confirms.
    prompt.onDialog = [name](QDialog* dialog) {
      auto* naming = static_cast<CSetExportName*>(dialog);
      if (name == nullptr) {
        dialog->findChild<QPushButton*>("2")->click();
      } else {
        naming->NameEdit()->setText(name);
        dialog->findChild<QPushButton*>("1")->click();
      }
      return dialog->result();
    };
  }
  QStringList ExportedFiles() const {
    return QDir(QString::fromStdString(Scratch("out"))).entryList(QDir::Files);
  }
};

// Rows 1 and 3 are S2 (ALT, 2.5, 10:02) and S4 (UA, 4.5, 10:04); in the sheet they are numbered #1
// and #2 in export order, and the unchecked GLU row must be absent.
TEST_F(ExportTest, CheckedRowsAreWrittenToTheNamedWorkbook) {
  StoreAndList(4, {"GLU", "ALT", "TC", "UA"});
  Check({1, 3});
  NameExport("1234");
  commands->OnExport();
  // The workbook is named "ExportData " followed by the given name and ".xls".
  const std::string path = Scratch("out") + "/ExportData 1234.xls";
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(prompt.folderTitles, QStringList({"Choose path"}));
  EXPECT_EQ(prompt.Texts(), QStringList({"Export data successfully"}));
  EXPECT_EQ(prompt.shownFiles, QStringList({QString::fromStdString(path)}));

  std::string sheet;
  ASSERT_EQ(Oracle("read", path, "", &sheet), 0);
  const std::string today = apptest::Today("10:02:00");
  const std::string expected1 = "#1\tS2\tALT\t2.5\tmmol/L\t" + today + "\tWard 3\tSerum\n";
  const std::string expected2 = "#2\tS4\tUA\t4.5\tmmol/L\t" + apptest::Today("10:04:00") + "\tWard 3\tSerum\n";
  EXPECT_NE(sheet.find(expected1), std::string::npos) << sheet;
  EXPECT_NE(sheet.find(expected2), std::string::npos) << sheet;
  EXPECT_EQ(sheet.find("GLU"), std::string::npos);
}

// A cancelled name dialog keeps the tick-count name, which may be negative, hence the optional
// minus sign; an empty name gives "ExportData .xls". Two exports, two files.
TEST_F(ExportTest, NameDialogGivesTickCountOrEmptyNames) {
  StoreAndList(1);
  Check({0});
  NameExport(nullptr);  // cancelled: the tick-count name stays
  commands->OnExport();
  NameExport("");
  commands->OnExport();
  const QStringList files = ExportedFiles();
  ASSERT_EQ(files.size(), 2);
  EXPECT_TRUE(files.contains("ExportData .xls"));
  const QRegularExpression tickName("^ExportData -?[0-9]+\\.xls$");
  EXPECT_TRUE(files.filter(tickName).size() == 1) << files.join(",").toStdString();
}

// Export once overwrote a workbook of the same name without a word.
TEST_F(ExportTest, AnExistingFileIsReplacedOnlyAfterYesAndNoGoesBackToTheName) {
  StoreAndList(1);
  Check({0});
  const std::string same = Scratch("out") + "/ExportData same.xls";
  auto keep = [&] { std::ofstream(same) << "keep me"; };
  auto kept = [&] {
    std::ifstream file(same);
    return std::string(std::istreambuf_iterator<char>(file), {}) == "keep me";
  };
  // Each name dialog in turn gets the next name; nullptr cancels it.
  std::deque<const char*> names;
  // Each name dialog pops the next entry, so the number of dialogs shown must equal the number of
  // names supplied, which the final check confirms.
  prompt.onDialog = [&](QDialog* dialog) {
    const char* name = names.front();
    names.pop_front();
    if (name == nullptr) {
      dialog->reject();
    } else {
      static_cast<CSetExportName*>(dialog)->NameEdit()->setText(name);
      dialog->findChild<QPushButton*>("1")->click();
    }
    return dialog->result();
  };
  const QString question =
      texts::Tr(texts::kReplaceQuestion).arg("ExportData same.xls");

  // First round: "same" exists and the answer is No, so the name dialog opens again; "other" is
  // written, and the existing file is left as it was.
  keep();
  names = {"same", "other"};
  prompt.answers = {UserPrompt::AnswerNo};
  commands->OnExport();
  EXPECT_TRUE(kept());
  EXPECT_TRUE(fs::exists(Scratch("out") + "/ExportData other.xls"));
  EXPECT_EQ(prompt.Texts(), QStringList({question, "Export data successfully"}));

  prompt.messages.clear();
  names = {"same", nullptr};  // No, then the name dialog cancelled: nothing is written
  prompt.answers = {UserPrompt::AnswerNo};
  commands->OnExport();
  EXPECT_TRUE(kept());
  EXPECT_EQ(prompt.Texts(), QStringList({question}));

  prompt.messages.clear();
  // Yes replaces the file, which the oracle can then read as a workbook; the question is still
  // asked before the success message.
  names = {"same"};
  prompt.answers = {UserPrompt::AnswerYes};
  commands->OnExport();
  EXPECT_FALSE(kept());
  std::string sheet;
  EXPECT_EQ(Oracle("read", same, "", &sheet), 0) << "the replaced file is a workbook";
  EXPECT_EQ(prompt.Texts(), QStringList({question, "Export data successfully"}));
  EXPECT_TRUE(names.empty());
}

// Both messages carry the caption "Error tips", and neither case reaches the folder chooser.
TEST_F(ExportTest, NothingToExportIsReportedWithItsCaption) {
  commands->OnExport();
  StoreAndList(2);
  commands->OnExport();
  ASSERT_EQ(prompt.messages.size(), 2u);
  EXPECT_EQ(prompt.messages[0].text, "No data, please load data!");
  EXPECT_EQ(prompt.messages[1].text,
            "No data selected, please choose the needed data to produce the records. ");
  for (const apptest::Shown& m : prompt.messages) EXPECT_EQ(m.caption, "Error tips");
  EXPECT_TRUE(prompt.folderTitles.isEmpty());
}

TEST_F(ExportTest, FailedExportsAreReportedAndCancelIsSilent) {
  StoreAndList(1);
  Check({0});
  // An empty folder from the chooser counts as a cancel: nothing is written and no message is
  // shown.
  prompt.folder.clear();  // folder chooser cancelled
  commands->OnExport();
  EXPECT_TRUE(prompt.messages.empty());

  // A folder that does not exist makes the write fail, and the command reports it.
  prompt.folder = QString::fromStdString(Scratch("no-such-folder/deeper"));
  NameExport("x");
  commands->OnExport();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_TRUE(prompt.messages[0].text.startsWith("Export failed")) << prompt.messages[0].text.toStdString();

  prompt.folder = QString::fromStdString(Scratch("out"));
  // Without the template the export fails as well; the template is put back before any assertion,
  // so a failing check cannot leave later tests without it.
  fs::rename(Scratch("templete/export_en.xls"), Scratch("templete/away.xls"));
  commands->OnExport();
  fs::rename(Scratch("templete/away.xls"), Scratch("templete/export_en.xls"));
  ASSERT_EQ(prompt.messages.size(), 2u);
  EXPECT_TRUE(prompt.messages[1].text.startsWith("Export failed"));
  EXPECT_TRUE(ExportedFiles().isEmpty());
  // No failed export leaves a file behind or shows one to the user.
  EXPECT_TRUE(prompt.shownFiles.isEmpty());
}

TEST_F(ExportTest, MoreRowsThanASheetHoldsAreRefusedBeforeAnythingIsWritten) {
  // The same record is reused with a new ID each time, giving 65536 rows, one more than the 65535
  // named in the refusal, fed straight to OnRecordFound without the store.
  TestRecord r = MakeRecord("GLU", "S", "1");
  for (int i = 1; i <= 65536; ++i) {
    r.ID = i;
    commands->OnRecordFound(&r);
  }
  commands->OnSelectAll();
  commands->OnExport();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_TRUE(prompt.messages[0].text.contains("65535"));
  // The refusal comes before the folder chooser, so no file can appear.
  EXPECT_TRUE(prompt.folderTitles.isEmpty());
  EXPECT_TRUE(ExportedFiles().isEmpty());
}

TEST_F(ExportTest, MissingSpreadsheetEntriesStopTheCommandsWithAMessage) {
  StoreAndList(1);
  Check({0});
  vorlix::Binding<SheetworkEntries>& sheetwork = commands->Exporter().Sheetwork();
  // Null entries stand for a spreadsheet library without these functions; both commands must
  // detect this and show the same message, and the export must do so before asking for a folder.
  sheetwork.ReplaceEntry(&SheetworkEntries::DataExporter, DataExporterFn(nullptr));
  sheetwork.ReplaceEntry(&SheetworkEntries::ImportData, ImportDataFn(nullptr));
  commands->OnExport();
  prompt.files = {QString::fromStdString(Scratch("any.xls"))};
  commands->OnLoaclImport();
  EXPECT_EQ(prompt.Texts(), QStringList({texts::kSheetworkMissing, texts::kSheetworkMissing}));
  EXPECT_TRUE(prompt.folderTitles.isEmpty());
}

// A spreadsheet export that takes its time, so the window's behaviour meanwhile can be seen.
bool SlowExport(const TestRecord*, int, const char*, const char* outputPath) {
  // Blocks for 900 ms, then writes the output file and reports success, in the shape of the
  // library's export entry.
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  std::ofstream(outputPath) << "stand-in";
  return true;
}

// The ticker fires every 50 ms, so about 18 ticks fit into the 900 ms export if the event loop
// keeps running; at least 10 are required.
TEST_F(ExportTest, LongExportKeepsTheWindowResponsiveAndCannotRunTwice) {
  StoreAndList(1);
  Check({0});
  NameExport("slow");
  commands->Exporter().Sheetwork().ReplaceEntry(&SheetworkEntries::DataExporter,
                                                DataExporterFn(&SlowExport));
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(50);
  bool progressShown = false;
  // At 600 ms the first export is still running: the progress dialog must be visible, and a second
  // export must be refused with the busy message, leaving a single file.
  QTimer::singleShot(600, [&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      progressShown |= qobject_cast<QProgressDialog*>(window) != nullptr && window->isVisible();
    }
    commands->OnExport();  // a second export while the first runs
  });
  commands->OnExport();
  EXPECT_GE(ticks, 10) << "the window thread kept handling events";
  EXPECT_TRUE(progressShown);
  EXPECT_EQ(prompt.Texts(), QStringList({texts::kBusy, "Export data successfully"}));
  EXPECT_EQ(ExportedFiles(), QStringList({"ExportData slow.xls"}));
}

// ---- LoaclImport ----

TEST_F(DataCommandsTest, LocalImportReadsXlsAndXlsxAndSearchesAgain) {
  const std::string today = apptest::Today("08:00:00");
  // A heading row and two records, tab separated; the oracle writes them once as xls and once as
  // xlsx.
  const std::string rows = "No.\tSample index\tItem\tValue\tUnit\tTime\tSource\tType\n"
                           "1\tX1\tCRP\t3.1\tmg/L\t" + today + "\tICU\tPlasma\n"
                           "2\tX2\tCRP\t4.2\tmg/L\t" + today + "\tICU\tPlasma\n";
  for (const char* kind : {"xls", "xlsx"}) {
    SCOPED_TRACE(kind);
    const std::string path = Scratch(std::string("import.") + kind);
    ASSERT_EQ(Oracle(std::string("write-") + kind, path, rows), 0);
    prompt.messages.clear();
    prompt.files = {QString::fromStdString(path)};
    // The import shows a preview dialog; accepting it imports the rows.
    prompt.onDialog = [](QDialog* preview) {  // the import preview: Import
      preview->accept();
      return int(QDialog::Accepted);
    };
    commands->OnLoaclImport();
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages[0].text.startsWith("Load manually successfully\n"));
    EXPECT_EQ(prompt.fileFilters.last(), texts::kOpenFileFilter);
  }
  // Both imports are listed by the search that follows each.
  EXPECT_EQ(Column(RecordListModel::ColumnSampleNum), QStringList({"X1", "X2", "X1", "X2"}));
  // Row 1 is X2 from the first import; its value 4.2 is shown with three decimals.
  EXPECT_EQ(Cell(1, RecordListModel::ColumnValue), "4.200");
}

TEST_F(DataCommandsTest, LocalImportThatReadsNothingSaysSoAndCancelIsSilent) {
  StoreAndList(2);
  // With no files scripted the chooser is cancelled, which stays silent; a chooser that returns an
  // empty path is reported as an error instead.
  commands->OnLoaclImport();  // cancelled
  EXPECT_TRUE(prompt.messages.empty());
  prompt.files = {QString()};  // a chooser that reports an empty path
  commands->OnLoaclImport();
  EXPECT_EQ(prompt.Texts(), QStringList({"Error! \n please re-choose file"}));

  // A sheet holding only a heading and a file that is no workbook both read no record; each gives
  // the same message and leaves the two listed rows as they are.
  const std::string headingOnly = Scratch("heading.xls");
  ASSERT_EQ(Oracle("write-xls", headingOnly, "No.\tSample index\tItem\n"), 0);
  std::ofstream(Scratch("not-a-workbook.xls")) << "plain text";
  for (const std::string& path : {headingOnly, Scratch("not-a-workbook.xls")}) {
    prompt.messages.clear();
    prompt.files = {QString::fromStdString(path)};
    commands->OnLoaclImport();
    ASSERT_EQ(prompt.messages.size(), 1u) << path;
    EXPECT_TRUE(prompt.messages[0].text.startsWith("No record was read"));
    EXPECT_EQ(commands->Model()->rowCount(), 2);
  }
}

// ---- Messages of the commands without data work, and InnerTemplate ----

TEST_F(DataCommandsTest, NotSupportedCommandsAndInnerTemplate) {
  // Both commands only report "Not supported" under the caption "Alert".
  commands->OnManuaImport();
  commands->OnCreateReport();
  ASSERT_EQ(prompt.messages.size(), 2u);
  for (const apptest::Shown& m : prompt.messages) {
    EXPECT_EQ(m.text, "Not supported");
    EXPECT_EQ(m.caption, "Alert");
  }
  // InnerTemplate opens the scratch program folder's "inner/" folder, trailing slash included.
  commands->OnInnerTemplate();
  EXPECT_EQ(prompt.openedFolders,
            QStringList({QString::fromStdString(vorlix::testing::ScratchFolder() + "inner/")}));
}

}  // namespace
