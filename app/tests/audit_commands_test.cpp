// The audit-trail commands (History, Deleted records with restore, Export audit trail, Verify
// audit trail) and the sources the program's commands give the trail, against the real record
// store and spreadsheet library in a scratch program folder. Workbooks are read back with
// python3-xlrd; the trail is tampered with through the sqlcipher tool.
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <cstdio>
#include <fstream>
#include <thread>

#include "app_test_support.h"
#include "audit/audit_commands.h"
#include "audit/audit_texts.h"
#include "audit/date_range_dlg.h"
#include "audit/deleted_records_dlg.h"
#include "audit/history_dlg.h"
#include "commands/record_commands.h"
#include "dialogs/record_editor.h"
#include "program_folder.h"
#include "records/record_list_model.h"
#include "dialogs/rename_dialog.h"
#include "search/completion.h"
#include "window/main_window.h"

using apptest::MakeRecord;

namespace {

// Appends the name directly to the scratch folder path.
std::string Scratch(const std::string& name) { return vorlix::testing::ScratchFolder() + name; }

// Every sheet of a workbook as xlrd reads it: "== name" and then one line per row, cells joined
// by '|'.
std::string ReadWorkbook(const std::string& path) {
  const std::string out = Scratch("xlrd-out.txt");
  const std::string script =
      "import sys, xlrd\n"
      "book = xlrd.open_workbook(sys.argv[1])\n"
      "for sheet in book.sheets():\n"
      "    print('== ' + sheet.name)\n"
      "    for r in range(sheet.nrows):\n"
      "        print('|'.join(str(c.value) for c in sheet.row(r)))\n";
  // Written anew on each call, then run with its output sent to a file that is read back.
  std::ofstream(Scratch("xlrd-read.py")) << script;
  if (vorlix::testing::RunCommand("/usr/bin/python3 '" + Scratch("xlrd-read.py") + "' '" + path +
                                  "' > '" + out + "'") != 0) {
    // A failed read gives this text, which makes the comparisons fail and appears in their
    // messages.
    return "unreadable";
  }
  return vorlix::testing::ReadFile(out);
}

struct AuditCommandsTest : ::testing::Test {
  // The application object must exist before any widget, and the items file is copied only once
  // for the suite.
  static void SetUpTestSuite() {
    apptest::App();
    ASSERT_TRUE(vorlix::testing::CopyFromDist("items/items.xml"));
  }

  void SetUp() override {
    // Removes the database and its two side files before each test, so no rows from an earlier
    // test remain in the store or the trail.
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove(Scratch(std::string("db/item.db") + suffix).c_str());
    commands = std::make_unique<RecordCommands>();
    commands->SetCriteriaSource(apptest::LastThirtyDays);
    // Tests choose the "selected" row by setting the fixture's field; -1 means none.
    commands->SetSelectionSource([this] { return selected; });
    // Called directly because no window paints here to trigger it.
    commands->ConnectLibraries();
    audit = std::make_unique<AuditCommands>(*commands);
    audit->SetSelectionSource([this] { return selected; });
    ASSERT_TRUE(audit->Client().HasTrail());
  }

  // Stores n GLU records with sample numbers S1..Sn and values 1.5, 2.5, ..., then searches, so
  // they are listed; returns the IDs in store order.
  std::vector<int> StoreAndList(int n) {
    std::vector<int> ids;
    for (int i = 1; i <= n; ++i) {
      ids.push_back(apptest::Store(MakeRecord("GLU", "S" + std::to_string(i), std::to_string(i) + ".5")));
    }
    commands->RunSearch();
    EXPECT_EQ(commands->Model()->rowCount(), n);
    return ids;
  }
  // -1 when the record is not in the current list.
  int RowOf(int id) const {
    for (const auto& [row, record] : commands->RowRecords()) {
      if (record->ID == id) return row;
    }
    return -1;
  }
  std::vector<AuditEntry> History(int id) {
    AuditCollector c;
    audit->Client()->ReadRecordHistory(&c, id);
    return c.rows;
  }
  // Runs the SQL on the database file with an outside tool, bypassing the program, and fails the
  // test if the tool fails.
  void Tamper(const std::string& sql) {
    ASSERT_EQ(vorlix::testing::RunCommand("sqlcipher '" + Scratch("db/item.db") +
                                          "' \"PRAGMA key='wexbotk_db';" + sql + "\" >/dev/null"),
              0);
  }

  // Declared before the commands, so it is destroyed after them and stays installed for their
  // whole life.
  apptest::ScriptedPrompt prompt;
  int selected = -1;
  std::unique_ptr<RecordCommands> commands;
  std::unique_ptr<AuditCommands> audit;
};

TEST_F(AuditCommandsTest, EachCommandNamesItsSourceInTheTrail) {
  // A result from the instrument, stored on a reader thread as the device reader hands it over.
  TestRecord read = MakeRecord("TC", "R1", "4.1");
  // Run on a second thread and joined, so the record already holds its ID when checked.
  std::thread reader([&] { commands->OnResult(&read); });
  reader.join();
  ASSERT_GT(read.ID, 0);
  EXPECT_EQ(History(read.ID).at(0).source, "instrument");

  // A spreadsheet import, with its file name.
  const std::string book = Scratch("run 7.xls");
  const std::string script = Scratch("write.py");
  // Writes a one-row workbook with the heading the import reads.
  std::ofstream(script) << "import sys, xlwt\nb = xlwt.Workbook()\ns = b.add_sheet('S')\n"
                           "for c, t in enumerate(['No.', 'Sample index', 'Item', 'Value', 'Unit', 'Time', 'Source', 'Type']):\n"
                           "    s.write(0, c, t)\n"
                           "for c, t in enumerate(['1', 'I1', 'UA', '300', 'umol/L', '" +
                               apptest::Today() + "', 'Ward 1', 'Serum']):\n"
                           "    s.write(1, c, t)\n"
                           "b.save(sys.argv[1])\n";
  ASSERT_EQ(vorlix::testing::RunCommand("/usr/bin/python3 '" + script + "' '" + book + "'"), 0);
  prompt.files = {QString::fromStdString(book)};
  // The import shows a preview dialog; accepting it imports the row.
  prompt.onDialog = [](QDialog* preview) {  // the import preview: Import
    preview->accept();
    return int(QDialog::Accepted);
  };
  commands->OnLoaclImport();
  int imported = 0;
  for (const auto& [row, record] : commands->RowRecords()) {
    // The imported record is found by its sample number.
    if (std::string(record->SampleNum) == "I1") imported = record->ID;
  }
  ASSERT_GT(imported, 0);
  EXPECT_EQ(History(imported).at(0).source, "import " + book);

  // The editor's revision and the item rename.
  selected = RowOf(read.ID);
  // The editor's value field and button are found by their object names; the dialog's own result
  // is returned.
  prompt.onDialog = [](QDialog* dialog) {
    dialog->findChild<QLineEdit*>("1012")->setText("4.4");
    dialog->findChild<QPushButton*>("1017")->click();
    return dialog->result();
  };
  commands->OnEdit();
  // The record is checked before the rename runs.
  commands->Model()->SetChecked(RowOf(read.ID), true);
  prompt.onDialog = [](QDialog* dialog) {
    dialog->findChild<CSearchEdit*>("32785")->setText("TC");
    dialog->findChild<CSearchEdit*>("32786")->setText("Cholesterol");
    dialog->findChild<QPushButton*>("1")->click();
    return dialog->result();
  };
  commands->OnAnalyteReplace();

  const std::vector<AuditEntry> rows = History(read.ID);
  // Eight add rows, one for each field MakeRecord fills, plus one for the revision and one for the
  // rename make ten.
  ASSERT_EQ(rows.size(), 10u) << "8 rows of the add, the revision and the rename";
  EXPECT_EQ(rows[8].kind + " " + rows[8].source + " " + rows[8].field + " " + rows[8].oldText +
                " " + rows[8].newText,
            "revise editor CheckData 4.1 4.4");
  EXPECT_EQ(rows[9].kind + " " + rows[9].source + " " + rows[9].field + " " + rows[9].oldText +
                " " + rows[9].newText,
            "rename item rename Analyte TC Cholesterol");
  // The window thread's source went back to "program" after each command.
  const int later = apptest::Store(MakeRecord("GLU", "P1", "1"));
  EXPECT_EQ(History(later).at(0).source, "program");
}

TEST_F(AuditCommandsTest, HistoryShowsTheSelectedRecordsRows) {
  const std::vector<int> ids = StoreAndList(2);
  // With the selection at -1, only the choose-a-record message is shown and no dialog opens.
  audit->OnHistory();  // nothing selected
  EXPECT_EQ(prompt.Texts(), QStringList{texts::Tr(texts::kChooseHistory)});

  selected = RowOf(ids[1]);
  QStringList shown;
  QString title;
  prompt.onDialog = [&](QDialog* dialog) {
    auto* history = dynamic_cast<HistoryDialog*>(dialog);
    if (history == nullptr) return int(QDialog::Rejected);
    title = history->windowTitle();
    QTableWidget* table = history->Table();
    for (int r = 0; r < table->rowCount(); ++r) {
      // Columns 3, 5 and 7 hold the change kind, the field and the new text, as the expected "add
      // Analyte GLU" shows.
      shown << table->item(r, 3)->text() + " " + table->item(r, 5)->text() + " " +
                   table->item(r, 7)->text();
    }
    return int(QDialog::Rejected);
  };
  audit->OnHistory();
  EXPECT_EQ(title, texts::Tr(texts::kHistoryTitle).arg(ids[1]));
  // One row for each of the eight stored fields.
  ASSERT_EQ(shown.size(), 8);
  EXPECT_EQ(shown[0], "add Analyte GLU");
  EXPECT_EQ(shown[1], "add SampleNum S2");

  // The command sits in the Datamanager menu and in the list's context menu.
  MainWindow window;
  QAction* history = window.Command(32790);
  ASSERT_NE(history, nullptr);
  EXPECT_TRUE(window.ContextMenu()->actions().contains(history));
  QStringList dataMenu;
  for (QAction* menu : window.menuBar()->actions()) {
    // Matched by the menu's untranslated title.
    if (menu->text() == "Datamanager") {
      for (QAction* a : menu->menu()->actions()) dataMenu << a->text();
    }
  }
  for (const char* command : {texts::kHistory, texts::kDeletedRecords, texts::kExportAuditTrail,
                              texts::kVerifyAuditTrail}) {
    EXPECT_TRUE(dataMenu.contains(texts::Tr(command))) << command;
  }
}

TEST_F(AuditCommandsTest, DeletedRecordsAreListedAndOneIsRestored) {
  // With no deletions, the command shows a message and opens no dialog.
  audit->OnDeletedRecords();
  EXPECT_EQ(prompt.Texts(), QStringList{texts::Tr(texts::kNoDeleted)});
  prompt.messages.clear();

  const std::vector<int> ids = StoreAndList(3);
  for (int id : {ids[0], ids[2]}) commands->Model()->SetChecked(RowOf(id), true);
  // One Yes answer for the delete confirmation; the first and third records are deleted.
  prompt.answers = {UserPrompt::AnswerYes};
  commands->OnDelete();
  ASSERT_EQ(commands->Model()->rowCount(), 1);
  prompt.messages.clear();

  QStringList listed, afterRestore;
  prompt.onDialog = [&](QDialog* dialog) {
    auto* deleted = dynamic_cast<DeletedRecordsDialog*>(dialog);
    if (deleted == nullptr) return int(QDialog::Rejected);
    QTableWidget* table = deleted->Table();
    for (int r = 0; r < table->rowCount(); ++r) {
      listed << table->item(r, 0)->text() + " " + table->item(r, 3)->text();
    }
    // The first call, with no row selected, gives the choose message; row 1 is the third record,
    // which is then restored.
    deleted->RestoreSelected();  // nothing selected yet
    table->selectRow(1);
    deleted->RestoreSelected();
    for (int r = 0; r < table->rowCount(); ++r) afterRestore << table->item(r, 0)->text();
    return int(QDialog::Rejected);
  };
  audit->OnDeletedRecords();
  // Column 0 holds the ID and column 3 the sample number.
  EXPECT_EQ(listed, (QStringList{QString::number(ids[0]) + " S1", QString::number(ids[2]) + " S3"}));
  EXPECT_EQ(afterRestore, QStringList{QString::number(ids[0])});
  EXPECT_EQ(prompt.Texts(), (QStringList{texts::Tr(texts::kChooseRestore),
                                         texts::Tr(texts::kRestored).arg(ids[2])}));
  // The list searched again and shows the restored record under its ID.
  ASSERT_EQ(commands->Model()->rowCount(), 2);
  EXPECT_GE(RowOf(ids[2]), 0);
  const std::vector<AuditEntry> rows = History(ids[2]);
  EXPECT_EQ(rows.back().kind, "restore");
  // MachineType is the last of the eight fields, so it ends the restore rows.
  EXPECT_EQ(rows.back().field + " " + rows.back().newText, "MachineType VX-2000");
}

TEST_F(AuditCommandsTest, ExportWritesTheRowsOfTheDaysToAWorkbook) {
  const std::vector<int> ids = StoreAndList(2);
  const QString folder = QString::fromStdString(Scratch("audit-out"));
  QDir().mkpath(folder);
  prompt.folder = folder;
  // The UTC date, since the workbook names its time column in UTC.
  const QDate today = QDateTime::currentDateTimeUtc().date();

  // Cancelled, or the days in the wrong order: no file.
  audit->OnExportAuditTrail();
  prompt.onDialog = [](QDialog* dialog) {
    auto* range = dynamic_cast<DateRangeDialog*>(dialog);
    if (range == nullptr) return int(QDialog::Rejected);
    // A start one day after the end gives the order message and no file.
    range->FromEdit()->setDate(range->To().addDays(1));
    return int(QDialog::Accepted);
  };
  audit->OnExportAuditTrail();
  EXPECT_EQ(prompt.Texts(), QStringList{texts::Tr(texts::kDateOrder)});
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());

  prompt.messages.clear();
  prompt.onDialog = [](QDialog*) { return int(QDialog::Accepted); };  // today to today
  audit->OnExportAuditTrail();
  const QString day = today.toString("yyyyMMdd");
  const QString path = folder + "/" + texts::Tr(texts::kAuditFileName).arg(day, day);
  // 16 rows: 2 records with 8 add rows each.
  EXPECT_EQ(prompt.Texts(), QStringList{texts::Tr(texts::kAuditExportDone).arg(16).arg(path)});
  const std::string sheet = ReadWorkbook(path.toStdString());
  EXPECT_EQ(sheet.rfind("== Audit trail\nRow|Time (UTC)|User|Change|Source|Record|Field|Old text|New text\n"
                        "1|", 0), 0u) << sheet;
  EXPECT_NE(sheet.find("|add|program|" + std::to_string(ids[1]) + "|SampleNum||S2\n"),
            std::string::npos) << sheet;
  // 18 lines: the sheet title, the heading and 16 rows.
  EXPECT_EQ(vorlix::testing::CountOf(sheet, "\n"), 18);

  // Days without rows: said, and no file.
  prompt.messages.clear();
  prompt.onDialog = [](QDialog* dialog) {
    auto* range = dynamic_cast<DateRangeDialog*>(dialog);
    range->FromEdit()->setDate(QDate(2001, 1, 1));
    range->ToEdit()->setDate(QDate(2001, 1, 2));
    return int(QDialog::Accepted);
  };
  audit->OnExportAuditTrail();
  EXPECT_EQ(prompt.Texts(),
            QStringList{texts::Tr(texts::kAuditExportNothing).arg("2001/01/01", "2001/01/02")});
  // Still only the file written earlier.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
}

// More rows than a sheet holds go on in further sheets, each with the heading.
TEST_F(AuditCommandsTest, ALongTableGoesOnInFurtherSheets) {
  // Heading plus 65537 data rows. The first sheet takes the heading and rows 1..65535; rows 65536
  // and 65537 go to "Audit trail 2" under a repeated heading.
  const int rows = 1 + 65535 + 2;
  // Sized before any pointer is taken, so the c_str() pointers stay valid while the loop fills the
  // vector.
  std::vector<std::string> texts(rows);
  std::vector<const char*> cells;
  for (int r = 0; r < rows; ++r) {
    texts[r] = r == 0 ? "Row" : std::to_string(r);
    cells.push_back(texts[r].c_str());
    cells.push_back(r == 0 ? "Text" : "x");
  }
  const std::string path = Scratch("long.xls");
  ASSERT_TRUE(audit->Client().ExportTable()(path.c_str(), "Audit trail", cells.data(), rows, 2));
  const std::string book = ReadWorkbook(path);
  EXPECT_EQ(vorlix::testing::CountOf(book, "== "), 2);
  EXPECT_NE(book.find("65535|x\n== Audit trail 2\nRow|Text\n65536|x\n65537|x\n"),
            std::string::npos);
  // An empty sheet name and zero rows are both refused.
  EXPECT_FALSE(audit->Client().ExportTable()(path.c_str(), "", cells.data(), rows, 2));
  EXPECT_FALSE(audit->Client().ExportTable()(path.c_str(), "Audit", cells.data(), 0, 2));
}

TEST_F(AuditCommandsTest, VerifyNamesTheFirstBrokenRow) {
  StoreAndList(2);
  audit->OnVerifyAuditTrail();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text, texts::Tr(texts::kTrailIntact).arg(2));

  // Changing one stored row makes the check report row 2 as the first broken row, under the alert
  // caption.
  Tamper("update AuditTable set NewText=replace(NewText,'S2','S9') where Seq=2;");
  audit->OnVerifyAuditTrail();
  ASSERT_EQ(prompt.messages.size(), 2u);
  EXPECT_EQ(prompt.messages[1].text, texts::Tr(texts::kTrailBroken).arg(2));
  EXPECT_EQ(prompt.messages[1].caption, texts::Tr(texts::kAlert));
}

}  // namespace
