// The record list and its search panel in the main window, against the real record store in a
// scratch program folder: list rows and m_RowRecords, the model box, the context menu commands,
// the criteria the panel builds, searches, hover selection and the keyboard.
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>

#include <cstring>

#include <QTest>

#include "app_test_support.h"
#include "commands/record_commands.h"
#include "records/record_list_model.h"
#include "records/record_list_view.h"
#include "search/search_criteria.h"
#include "search/search_panel.h"
#include "search/completion.h"
#include "texts.h"
#include "window/main_window.h"

using apptest::MakeRecord;

namespace {

// Each test gets a new shown main window; commands, panel and list are raw pointers to objects the
// window owns, so they are valid only until TearDown destroys the window.
struct ViewTest : ::testing::Test {
  void SetUp() override {
    // The application object has to exist before any widget is made, so App() runs before the
    // window is built.
    apptest::App();
    window = std::make_unique<MainWindow>();
    window->resize(1100, 600);
    window->show();
    commands = &window->Commands();
    // ConnectLibraries runs once per window, before any test lists a record or runs a search.
    commands->ConnectLibraries();
    panel = window->Panel();
    list = window->List();
  }
  // Destroying the window also destroys the objects behind commands, panel and list, so no state
  // carries over to the next test.
  void TearDown() override { window.reset(); }

  // Lists a record as a search result would.
  void List(TestRecord record, int id) {
    // The ID is set on this copy only. An id of 0 tests the rule that records without an ID are
    // not listed.
    record.ID = id;
    // Only the address of this local copy is passed. The append test reads RowRecords after the
    // copy is gone, so the commands have to keep records of their own.
    commands->OnRecordFound(&record);
  }
  // Returns the text as the model formats it, for example the value column's three decimals.
  QString Cell(int row, int column) const { return commands->Model()->Text(row, column); }
  // Items are collected in the box's own order, so each comparison checks both the names and their
  // sorting.
  QStringList ModelBoxEntries() const {
    QStringList entries;
    for (int i = 0; i < panel->ModelBox()->count(); ++i) entries << panel->ModelBox()->itemText(i);
    return entries;
  }

  std::unique_ptr<MainWindow> window;
  RecordCommands* commands = nullptr;
  SearchPanel* panel = nullptr;
  RecordListView* list = nullptr;
};

// The check-data text is read as a number, held as a float and printed with three decimals. For
// example, 123456789.123 has no exact float, and the nearest float is 123456792, so that is what
// is shown. Text that holds no number, and empty text, both read as 0.
TEST_F(ViewTest, RowsShowTheValueInSinglePrecisionWithThreeDecimals) {
  const struct {
    const char* checkData;
    const char* shown;
  } cases[] = {
      {"12.3456", "12.346"},
      {"7", "7.000"},
      {"abc", "0.000"},
      {"123456789.123", "123456792.000"},
      {"  -1.5e2mg", "-150.000"},  // blanks skipped, reading stops at the unit
      {"", "0.000"},
  };
  // Because ++id runs before its value is used, the ids start at 101; every one is non-zero, so
  // row i holds cases[i].
  int id = 100;
  for (const auto& c : cases) List(MakeRecord("GLU", "S1", c.checkData), ++id);
  ASSERT_EQ(commands->Model()->rowCount(), 6);
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(Cell(row, RecordListModel::ColumnValue), cases[row].shown) << cases[row].checkData;
  }
}

// Six records have non-zero ids and the id-0 record is dropped, so the ALT record lands on row 5
// and shows the 1-based number "6".
TEST_F(ViewTest, AppendedRowsAreNumberedAndIndexedAndRecordsWithoutIdAreSkipped) {
  for (int i = 1; i <= 5; ++i) List(MakeRecord("GLU", "S" + std::to_string(i), "1"), 10 + i);
  List(MakeRecord("NOID", "S0", "1"), 0);
  List(MakeRecord("ALT", "S6", "2.5", "2024/01/02 03:04:05", "U/L", "ICU", "Plasma"), 20);

  ASSERT_EQ(commands->Model()->rowCount(), 6);
  EXPECT_EQ(Cell(5, RecordListModel::ColumnNumber), "6");
  // The expected cells give the column order: number, sample number, analyte, value, unit, time,
  // source, type. This differs from the order of MakeRecord's arguments.
  const QStringList expected = {"6", "S6", "ALT", "2.500", "U/L", "2024/01/02 03:04:05", "ICU",
                                "Plasma"};
  for (int column = 0; column < 8; ++column) EXPECT_EQ(Cell(5, column), expected[column]);
  // A size of 6 shows that the skipped record got no entry here either.
  ASSERT_EQ(commands->RowRecords().size(), 6u);
  // Each entry's key is a model row, and that row must show the sample number of the entry's
  // record.
  for (const auto& [row, record] : commands->RowRecords()) {
    EXPECT_EQ(Cell(row, RecordListModel::ColumnSampleNum),
              QString::fromUtf8(record->SampleNum));
    EXPECT_NE(record->ID, 0);
  }
  EXPECT_EQ(commands->RowRecords().at(5)->ID, 20);
  // This record was made without a machine type argument, so the expected text is the one
  // MakeRecord fills in.
  EXPECT_STREQ(commands->RowRecords().at(5)->MachineType, "VX-2000");
}

// Names arrive one at a time with a last flag of 0. A call with a null name and flag 1 ends the
// batch, and the box is checked only after that call. The batch B, A, B yields A, B: the names are
// sorted and duplicates are dropped. A later batch of B, Z merges into A, B, Z.
TEST_F(ViewTest, ModelNamesAreMergedIntoTheModelBoxOnce) {
  commands->OnListItem(LookupMachineType, "B", 0);
  commands->OnListItem(LookupMachineType, "A", 0);
  commands->OnListItem(LookupMachineType, "B", 0);
  commands->OnListItem(LookupMachineType, nullptr, 1);
  EXPECT_EQ(ModelBoxEntries(), QStringList({"A", "B"}));

  commands->OnListItem(LookupMachineType, "B", 0);
  commands->OnListItem(LookupMachineType, "Z", 0);
  commands->OnListItem(LookupMachineType, nullptr, 1);
  EXPECT_EQ(ModelBoxEntries(), QStringList({"A", "B", "Z"}));

  commands->OnListItem(LookupAnalyte, "Q", 0);  // other kinds change nothing
  commands->OnListItem(LookupAnalyte, nullptr, 1);
  EXPECT_EQ(ModelBoxEntries(), QStringList({"A", "B", "Z"}));
  // ModelNames holds the same three distinct names as the box.
  EXPECT_EQ(commands->ModelNames().size(), 3u);
}

// The seven actions are checked by position. Each one carries its command id in data() alongside
// its caption; the fourth is a separator, with id 0 and empty text.
TEST_F(ViewTest, ContextMenuCommandsSetInvertAndClearCheckMarks) {
  const int ids[] = {32781, 32782, 32783, 0, 32785, 32790, 32786};
  const QStringList captions = {"Select All", "Deselect All", "Cancel", "", "Trend", "History",
                                QString::fromUtf8("Make report\u2026")};
  ASSERT_EQ(window->ContextMenu()->actions().size(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(window->ContextMenu()->actions()[i]->data().toInt(), ids[i]);
    EXPECT_EQ(window->ContextMenu()->actions()[i]->text(), captions[i]);
  }
  // On an empty list the check commands change nothing (and do not fail).
  for (int i = 0; i < 3; ++i) window->ContextMenu()->actions()[i]->trigger();

  // Three rows, with ids 1 to 3, all unchecked at first.
  for (int i = 0; i < 3; ++i) List(MakeRecord("GLU", "S", "1"), i + 1);
  // Takes a snapshot of each row's check state, in row order.
  auto checks = [&] {
    std::vector<bool> c;
    for (int row = 0; row < commands->Model()->rowCount(); ++row) {
      c.push_back(commands->Model()->IsChecked(row));
    }
    return c;
  };
  commands->Model()->SetChecked(0, true);
  commands->Model()->SetChecked(2, true);
  window->ContextMenu()->actions()[1]->trigger();  // Deselect All inverts
  // Rows 0 and 2 were checked, so inverting gives false, true, false.
  EXPECT_EQ(checks(), std::vector<bool>({false, true, false}));
  // Select All checks every row, whatever its state before.
  window->ContextMenu()->actions()[0]->trigger();
  EXPECT_EQ(checks(), std::vector<bool>({true, true, true}));
  // Cancel clears every check mark.
  window->ContextMenu()->actions()[2]->trigger();
  EXPECT_EQ(checks(), std::vector<bool>({false, false, false}));
}

TEST_F(ViewTest, ListShowsEightCentredColumnsWithCheckBoxes) {
  ASSERT_EQ(commands->Model()->columnCount(), 8);
  for (int column = 0; column < 8; ++column) {
    EXPECT_EQ(commands->Model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
              texts::kColumns[column]);
    // Column 0 is checked separately below, only as a lower bound, so it may be wider than its
    // table width.
    if (column > 0) {
      EXPECT_EQ(list->columnWidth(column), texts::kColumnWidths[column]);
    }
  }
  EXPECT_GE(list->columnWidth(0), texts::kColumnWidths[0]);
  List(MakeRecord("GLU", "S", "1"), 1);
  const QModelIndex first = commands->Model()->index(0, 0);
  // The first cell carries the check box, and its content is centred.
  EXPECT_TRUE(commands->Model()->flags(first) & Qt::ItemIsUserCheckable);
  EXPECT_EQ(commands->Model()->data(first, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
  EXPECT_TRUE(list->showGrid());
  // Whole-row, single selection means SelectedRow always names one row.
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
  // The list sits below the panel, over the whole width.
  EXPECT_GE(list->geometry().top(), panel->geometry().bottom());
  EXPECT_EQ(list->width(), window->centralWidget()->width());
}

// The pointer's way from the clicked row to the toolbar's Edit button crosses other rows: they
// must not take the selection, or Edit opens the wrong record.
TEST_F(ViewTest, PassingOverRowsSelectsNothingAndAClickSelectsAtOnce) {
  // Waiting for exposure gives the viewport real geometry, so mouse events land on the intended
  // rows.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  for (int i = 1; i <= 10; ++i) List(MakeRecord("GLU", "S" + std::to_string(i), "1"), i);
  QWidget* rows = list->viewport();
  // Aims at column 1, away from column 0's check box.
  auto centre = [&](int row) { return list->visualRect(commands->Model()->index(row, 1)).center(); };
  list->SetHoverTime(60000);  // nobody rests that long in a test

  // A click selects at once, without waiting for the hover time.
  QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, centre(7));
  EXPECT_EQ(list->SelectedRow(), 7);
  // Moving from row 7 up to row 0 crosses seven other rows; processEvents delivers each move
  // before the next one.
  for (int row = 7; row >= 0; --row) {
    QTest::mouseMove(rows, centre(row));
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(list->SelectedRow(), 7) << "passing over rows changed the selection";

  // Resting on a row for the hover time selects it.
  list->SetHoverTime(30);
  QTest::mouseMove(rows, centre(3) + QPoint(1, 0));
  // With the hover time at 30 ms, resting on row 3 must select it within WaitFor's 5000 ms limit.
  EXPECT_TRUE(apptest::WaitFor([&] { return list->SelectedRow() == 3; }, 5000));
}

TEST_F(ViewTest, SpaceTogglesTheCheckMarkOfTheCurrentRow) {
  for (int i = 1; i <= 3; ++i) List(MakeRecord("GLU", "S" + std::to_string(i), "1"), i);
  // The current cell is in the analyte column, yet Space acts on the row's check mark.
  list->setCurrentIndex(commands->Model()->index(1, RecordListModel::ColumnAnalyte));
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_TRUE(commands->Model()->IsChecked(1));
  EXPECT_FALSE(commands->Model()->IsChecked(0));
  // A second press clears the mark, so Space inverts it rather than setting it.
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_FALSE(commands->Model()->IsChecked(1));
}

// BuildCriteria returns whether a search can run. An operator or a value may each be given alone.
// An unknown operator, a value that is not a number, or a value too long for its field makes the
// criteria unsearchable.
TEST(SearchCriteriaTest, PanelTextsBecomeCriteriaFields) {
  struct Case {
    const char* name;
    PanelTexts texts;
    bool searchable;
    const char* op;
    const char* value;
  };
  const Case cases[] = {
      {"dates only", {"", "", "", "2024/05/01", "2024/05/31", "", ""}, true, "", ""},
      {"operator without value", {"", "", "", "2024/05/01", "2024/05/31", "<", ""}, true, "<", ""},
      {"value without operator", {"", "", "", "2024/05/01", "2024/05/31", "", "5"}, true, "", "5"},
      {"comparison", {"GLU", "S1", "", "2024/05/01", "2024/05/31", ">=", " 5.5 "}, true, ">=", " 5.5 "},
      {"unknown operator", {"", "", "", "2024/05/01", "2024/05/31", "<>", "5"}, false, "", ""},
      {"value not a number", {"", "", "", "2024/05/01", "2024/05/31", "=", "5 or 1=1"}, false, "", ""},
      {"value longer than its field",
       {"", "", "", "2024/05/01", "2024/05/31", "=", "1.00000000000000000000000000000000001"},
       false, "", ""},
  };
  for (const Case& c : cases) {
    SearchCriteria criteria;
    // Filling the struct with 0x55 bytes means every string compared below must have been written,
    // terminator included, by BuildCriteria.
    memset(&criteria, 0x55, sizeof(criteria));
    EXPECT_EQ(BuildCriteria(c.texts, &criteria), c.searchable) << c.name;
    // When the criteria are unsearchable, none of their fields are checked.
    if (!c.searchable) continue;
    EXPECT_STREQ(criteria.Analyte, c.texts.analyte.toUtf8().constData()) << c.name;
    EXPECT_STREQ(criteria.StartDate, "2024/05/01") << c.name;
    EXPECT_STREQ(criteria.EndDate, "2024/05/31") << c.name;
    // The panel texts here supply no machine type, so that field must be empty rather than left
    // over.
    EXPECT_STREQ(criteria.MachineType, "") << c.name;
    EXPECT_STREQ(criteria.CompareOp, c.op) << c.name;
    // The value is kept as typed, blanks included (" 5.5 "), so the number check allows
    // surrounding spaces without trimming them.
    EXPECT_STREQ(criteria.CompareValue, c.value) << c.name;
  }
}

TEST(SearchCriteriaTest, LongTextIsCutAtACharacterBoundaryInsideItsField) {
  PanelTexts texts;
  // In UTF-8, 0xE9 takes two bytes, so no even cut point can split a character.
  texts.analyte = QString(100, QChar(0xE9));    // 200 bytes of two-byte characters
  texts.sampleNum = QString(70, QChar('x'));
  SearchCriteria criteria;
  ASSERT_TRUE(BuildCriteria(texts, &criteria));
  EXPECT_EQ(strlen(criteria.Analyte), 126u);    // 63 whole characters; 127 would split one
  EXPECT_EQ(QString::fromUtf8(criteria.Analyte), QString(63, QChar(0xE9)));
  // 70 characters are cut to 63, leaving one byte of the field for the terminator.
  EXPECT_EQ(strlen(criteria.SampleNum), 63u);
  EXPECT_EQ(criteria.MachineType[0], '\0');      // the next field is untouched
}

struct SearchTest : ViewTest {
  // Stored once for the suite, before any view exists, so the views' model lists know them.
  static void SetUpTestSuite() {
    apptest::App();
    // S1 is stored with MakeRecord's default time and is expected among the three rows in the
    // 30-day range. S2 and the ALT record are given times today.
    apptest::Store(MakeRecord("GLU", "S1", "5.2"));
    apptest::Store(MakeRecord("GLU", "S2", "7.9", apptest::Today("11:00:00")));
    apptest::Store(MakeRecord("ALT", "S1", "31", apptest::Today("12:00:00"), "U/L", "ICU",
                              "Plasma", "VX-1000"));
    // Sixty days back is outside the pickers' 30-day default range, so S0 never appears in a
    // default search.
    const std::string old = QDate::currentDate().addDays(-60).toString("yyyy/MM/dd").toStdString();
    apptest::Store(MakeRecord("GLU", "S0", "4.0", old + " 09:00:00"));
  }
  // Collects one column's text for every row, in row order.
  QStringList Column(int column) const {
    QStringList values;
    for (int row = 0; row < commands->Model()->rowCount(); ++row) values << Cell(row, column);
    return values;
  }
};

TEST_F(SearchTest, DatePickersCoverTheLastThirtyDays) {
  EXPECT_EQ(panel->DateFrom()->date(), QDate::currentDate().addDays(-30));
  EXPECT_EQ(panel->DateTo()->date(), QDate::currentDate());
  EXPECT_EQ(panel->DateFrom()->displayFormat(), "yyyy/MM/dd");
  EXPECT_EQ(commands->Model()->rowCount(), 0);  // nothing is searched at start-up
  // The two distinct machine types of the stored records, sorted.
  EXPECT_EQ(ModelBoxEntries(), QStringList({"VX-1000", "VX-2000"}));
  EXPECT_EQ(panel->ModelBox()->currentText(), "");  // the model criterion stays empty
  EXPECT_TRUE(panel->ModelBox()->isHidden());
}

TEST_F(SearchTest, SearchListsTheRecordsOfTheCriteria) {
  // The prompt collects any message the searches would show; the test ends by requiring none.
  apptest::ScriptedPrompt prompt;
  // The default criteria are the date range alone, which matches the three recent records.
  commands->RunSearch();
  EXPECT_EQ(Column(RecordListModel::ColumnSampleNum), QStringList({"S1", "S2", "S1"}));
  EXPECT_EQ(Column(RecordListModel::ColumnNumber), QStringList({"1", "2", "3"}));
  EXPECT_EQ(commands->RowRecords().size(), 3u);

  panel->ItemEdit()->setText("GLU");
  panel->OperatorBox()->setEditText("<");  // an operator without a value sets no condition
  commands->RunSearch();
  // Only the GLU records remain, 5.2 and 7.9; the ALT record drops.
  EXPECT_EQ(Column(RecordListModel::ColumnValue), QStringList({"5.200", "7.900"}));

  panel->ValueEdit()->setText("6");
  commands->RunSearch();
  // With the operator "<" and the value 6, only 5.2 passes.
  EXPECT_EQ(Column(RecordListModel::ColumnValue), QStringList({"5.200"}));
  // RowRecords shrinks with the list, so each search replaces the earlier rows rather than adding
  // to them.
  EXPECT_EQ(commands->RowRecords().size(), 1u);
  EXPECT_TRUE(prompt.messages.empty());
}

// For each field, a search gives 3 rows and an extra row is listed. Return in that field must
// search again and drop the extra row; without that search there would be 4 rows.
TEST_F(SearchTest, EnterInAnyCriteriaFieldRunsSearch) {
  apptest::ScriptedPrompt prompt;
  QWidget* fields[] = {panel->ItemEdit(), panel->SampleNumEdit(), panel->DateFrom(),
                       panel->DateTo(),   panel->OperatorBox(),   panel->ValueEdit()};
  for (QWidget* field : fields) {
    commands->RunSearch();
    ASSERT_EQ(commands->Model()->rowCount(), 3);
    List(MakeRecord("XYZ", "S9", "1"), 999);  // a row the search drops
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(commands->Model()->rowCount(), 3) << field->objectName().toStdString();
  }
  EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(SearchTest, ComparisonThatCannotBeSearchedIsReportedAndLeavesTheList) {
  apptest::ScriptedPrompt prompt;
  commands->RunSearch();
  ASSERT_EQ(commands->Model()->rowCount(), 3);
  // Each pair fails a different rule: an unknown operator, and a value that is not a number.
  for (const auto& [op, value] : std::vector<std::pair<QString, QString>>{{"<>", "5"}, {"=", "abc"}}) {
    // Clearing the messages makes the count of 1 hold for each case on its own.
    prompt.messages.clear();
    panel->OperatorBox()->setEditText(op);
    panel->ValueEdit()->setText(value);
    commands->RunSearch();
    ASSERT_EQ(prompt.messages.size(), 1u) << op.toStdString();
    EXPECT_EQ(prompt.messages[0].text, texts::kBadComparison);
    EXPECT_EQ(commands->Model()->rowCount(), 3);
  }
}

TEST_F(SearchTest, ResetEmptiesTheFieldsAndKeepsTheList) {
  panel->ItemEdit()->setText("GLU");
  panel->SampleNumEdit()->setText("S1");
  panel->OperatorBox()->setEditText(">");
  panel->ValueEdit()->setText("1");
  commands->RunSearch();
  // Only one stored record is a GLU on S1 with a value above 1.
  ASSERT_EQ(commands->Model()->rowCount(), 1);
  // The from date is moved 3 days earlier, so the test can see that Reset leaves dates alone.
  const QDate from = panel->DateFrom()->date().addDays(-3);
  panel->DateFrom()->setDate(from);
  panel->Reset();
  EXPECT_EQ(panel->ItemEdit()->text(), "");
  EXPECT_EQ(panel->SampleNumEdit()->text(), "");
  EXPECT_EQ(panel->OperatorBox()->currentText(), "");
  EXPECT_EQ(panel->ValueEdit()->text(), "");
  EXPECT_EQ(panel->DateFrom()->date(), from);  // not set back to the initial range
  EXPECT_EQ(commands->Model()->rowCount(), 1);
}

}  // namespace
