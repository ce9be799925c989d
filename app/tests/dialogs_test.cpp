// The dialogs as the user sees them: every text whole at the default font and at a font half as
// large again, the tab order, the export name ready to be typed over; and the record editor
// against the real record store: the stored test time kept unless the user changes it, and no
// field emptied on screen that the store would keep.
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>

#include <memory>

#include "app_test_support.h"
#include "dialogs/about_dialog.h"
#include "dialogs/export_name_dialog.h"
#include "dialogs/record_editor.h"
#include "dialogs/rename_dialog.h"
#include "dialogs/report_dialog.h"
#include "record_text.h"
#include "search/completion.h"
#include "texts.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using apptest::MakeRecord;

// The width a line edit has for its text: inside its frame and its own two-pixel margins.
int TextRoom(const QLineEdit* edit) {
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
  const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
  const QMargins margins = edit->textMargins();
  return contents.width() - margins.left() - margins.right() - 4;
}

// Every shown text of `dialog` that is cut, or a control outside the dialog.
QStringList CutTexts(QWidget* dialog) {
  QStringList cut;
  for (QWidget* widget : dialog->findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(dialog)) continue;
    const QRect place(widget->mapTo(dialog, QPoint(0, 0)), widget->size());
    if (!dialog->rect().contains(place)) cut << "outside: " + widget->objectName();
    if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && !label->text().isEmpty()) {
      const QSize need = label->wordWrap()
                             ? QSize(0, label->heightForWidth(label->width()))
                             : label->sizeHint();
      if (label->width() < need.width() || label->height() < need.height()) cut << label->text();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      if (edit->fontMetrics().horizontalAdvance(edit->text()) > TextRoom(edit)) cut << edit->text();
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      if (button->width() < button->sizeHint().width()) cut << button->text();
    }
  }
  return cut;
}

// The object names of the shown controls that Tab visits, from the one with the focus on.
QStringList TabOrder(QDialog* dialog) {
  QStringList order;
  QWidget* first = dialog->focusWidget();
  QWidget* widget = first;
  do {
    // An editable combo box and a date picker hand the focus to their inner line edit.
    const bool inner = widget->objectName().isEmpty() || widget->objectName().startsWith("qt_");
    if (!inner && widget->isVisibleTo(dialog) && (widget->focusPolicy() & Qt::TabFocus) != 0) {
      order << widget->objectName();
    }
    widget = widget->nextInFocusChain();
  } while (widget != first);
  return order;
}

TestRecord StoredById(int id) {
  for (const TestRecord& r : apptest::StoredRecords()) {
    if (r.ID == id) return r;
  }
  return TestRecord{};
}

// The editor as the Edit command fills it from a stored record.
void Fill(COperateDataDlg& editor, const TestRecord& r) {
  editor.m_title = texts::kEditTitle;
  editor.m_ID = QString::number(r.ID);
  editor.m_Analyte = recordtext::FromField(r.Analyte);
  editor.m_MachineType = recordtext::FromField(r.MachineType);
  editor.m_SampleType = recordtext::FromField(r.SampleType);
  editor.m_SampleNum = recordtext::FromField(r.SampleNum);
  editor.m_SampleSource = recordtext::FromField(r.SampleSource);
  editor.m_CheckData = recordtext::FromField(r.CheckData);
  editor.m_Unit = recordtext::FromField(r.Unit);
  editor.m_CheckTime = recordtext::FromField(r.CheckTime);
}

struct DialogsTest : ::testing::Test {
  static void SetUpTestSuite() { apptest::App(); }
  void SetUp() override {
    vorlix::RecstoreClient store;  // every test starts from an empty record database
    for (const TestRecord& r : apptest::StoredRecords()) {
      TestRecord deletion = {};
      deletion.ID = r.ID;
      store->OperaterData(nullptr, &deletion);
    }
  }
  // Stores `record` and opens the editor on it.
  std::unique_ptr<COperateDataDlg> OpenEditor(const TestRecord& record) {
    TestRecord stored = record;
    stored.ID = apptest::Store(record);
    EXPECT_NE(stored.ID, 0);
    auto editor = std::make_unique<COperateDataDlg>();
    Fill(*editor, stored);
    editor->show();
    return editor;
  }
  static QDateTimeEdit* Time(QDialog* editor) { return editor->findChild<QDateTimeEdit*>("1024"); }
  static void Save(QDialog* editor) { editor->findChild<QPushButton*>("1017")->click(); }

  apptest::ScriptedPrompt prompt;
};

// ---- Layout ----

struct FontCase {
  const char* name;
  double factor;
};
void PrintTo(const FontCase& c, std::ostream* out) { *out << c.name; }


class DialogLayoutTest : public DialogsTest, public ::testing::WithParamInterface<FontCase> {
 protected:
  void SetUp() override {
    DialogsTest::SetUp();
    font = QApplication::font();
    QFont larger = font;
    larger.setPointSizeF(font.pointSizeF() * GetParam().factor);
    QApplication::setFont(larger);
  }
  void TearDown() override { QApplication::setFont(font); }
  QFont font;
};

TEST_P(DialogLayoutTest, EveryTextIsWholeAndTheDialogsGrowWithTheFont) {
  TestRecord record = MakeRecord("Na+/K+ <ratio> & more", "S0123456789A", "123.456",
                                 "2021/03/08 07:05:00", "ng/mL", "Outpatient clinic", "Whole blood");
  auto editor = OpenEditor(record);
  EXPECT_EQ(Time(editor.get())->text(), "2021/03/08 07:05:00");
  EXPECT_EQ(CutTexts(editor.get()), QStringList());
  editor->findChild<QComboBox*>("1022")->setEditText("mmol/L");
  EXPECT_EQ(CutTexts(editor.get()), QStringList());

  ReName rename;
  rename.show();
  rename.findChild<CSearchEdit*>("32786")->setText("Na+/K+ ratio");
  EXPECT_EQ(CutTexts(&rename), QStringList());

  CSetExportName name;
  name.show();
  EXPECT_EQ(CutTexts(&name), QStringList());

  CAboutDlg about;
  about.show();
  EXPECT_EQ(CutTexts(&about), QStringList());

  ReportDialog report({"Adult reference intervals", "Paediatric reference intervals"});
  report.show();
  EXPECT_EQ(CutTexts(&report), QStringList());

  // The designed size is the least each dialog has; a larger font asks for more.
  const QFontMetrics metrics(QApplication::font());
  EXPECT_GE(editor->width(), 40 * metrics.averageCharWidth());
  EXPECT_GE(rename.width(), 30 * metrics.averageCharWidth());
  EXPECT_GE(name.height(), 4 * metrics.height());
}

INSTANTIATE_TEST_SUITE_P(Fonts, DialogLayoutTest,
                         ::testing::Values(FontCase{"Default", 1.0}, FontCase{"Larger", 1.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogsTest, TabVisitsTheControlsInTheirDesignedOrder) {
  COperateDataDlg editor;
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
  EXPECT_EQ(TabOrder(&editor), QStringList({"1017", "1018", "1012", "1022", "1024", "1003",
                                             "1001", "1041", "1042"}));
  ReName rename;
  rename.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&rename));
  EXPECT_EQ(TabOrder(&rename), QStringList({"1", "2", "32785", "32786"}));
}

TEST_F(DialogsTest, ExportNameOpensSelectedForTypingOver) {
  CSetExportName dialog;
  const QString tick = dialog.m_name;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QLineEdit* edit = dialog.NameEdit();
  EXPECT_EQ(QApplication::focusWidget(), edit);
  EXPECT_EQ(edit->selectedText(), tick);
  QTest::keyClicks(edit, "run 7");
  QTest::keyClick(edit, Qt::Key_Return);  // OK is the default button
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.m_name, "run 7");
}

// ---- Record editor: the stored test time ----

struct TimeCase {
  const char* name;
  const char* stored;
  const char* shown;    // the picker's text when the dialog opens
  const char* set;      // the time the user sets; nullptr: the time is left alone
  const char* expected; // the stored text after Save
};
void PrintTo(const TimeCase& c, std::ostream* out) { *out << c.name; }


class EditorTimeTest : public DialogsTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(EditorTimeTest, SaveKeepsTheStoredTimeUnlessTheUserSetsOne) {
  const TimeCase& c = GetParam();
  auto editor = OpenEditor(MakeRecord("GLU", "S1", "5.5", c.stored));
  const int id = editor->m_ID.toInt();
  EXPECT_EQ(Time(editor.get())->text(), c.shown);
  if (c.set != nullptr) {
    Time(editor.get())->setDateTime(
        QDateTime::fromString(c.set, COperateDataDlg::kTimeFormat));
  }
  editor->findChild<QLineEdit*>("1012")->setText("6.5");
  Save(editor.get());
  EXPECT_EQ(prompt.Texts(), QStringList({texts::kRevised}));
  EXPECT_STREQ(StoredById(id).CheckTime, c.expected);
  EXPECT_STREQ(StoredById(id).CheckData, "6.5");
  EXPECT_EQ(editor->m_CheckTime, c.expected);  // what the list row shows afterwards
}

INSTANTIATE_TEST_SUITE_P(
    Times, EditorTimeTest,
    ::testing::Values(
        TimeCase{"Record", "2015/06/01 12:30:00", "2015/06/01 12:30:00", nullptr,
                 "2015/06/01 12:30:00"},
        TimeCase{"Unreadable", "2021/03/08 morning", "2021/03/08 morning", nullptr,
                 "2021/03/08 morning"},
        TimeCase{"OtherForm", "2021-03-08 07:05:00", "2021/03/08 07:05:00", nullptr,
                 "2021-03-08 07:05:00"},
        TimeCase{"Changed", "2015/06/01 12:30:00", "2015/06/01 12:30:00", "2016/01/02 03:04:05",
                 "2016/01/02 03:04:05"},
        TimeCase{"UnreadableChanged", "2021/03/08 morning", "2021/03/08 morning",
                 "2021/03/09 08:00:00", "2021/03/09 08:00:00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogsTest, AnUnreadableTimeIsReplacedByTypingANewOne) {
  auto editor = OpenEditor(MakeRecord("GLU", "S1", "5.5", "2021/03/08 morning"));
  const int id = editor->m_ID.toInt();
  QDateTimeEdit* time = Time(editor.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
  // Visiting the picker without changing it leaves the stored text shown and kept.
  time->setFocus();
  editor->findChild<QLineEdit*>("1012")->setFocus();
  EXPECT_EQ(time->text(), "2021/03/08 morning");
  time->setFocus(Qt::TabFocusReason);  // the year is selected, as after Tab
  QTest::keyClicks(time, "20210309081500");  // each full section moves on to the next
  EXPECT_EQ(time->text(), "2021/03/09 08:15:00");
  editor->findChild<QLineEdit*>("1012")->setFocus();
  EXPECT_EQ(time->text(), "2021/03/09 08:15:00");
  Save(editor.get());
  EXPECT_STREQ(StoredById(id).CheckTime, "2021/03/09 08:15:00");
}

// ---- Record editor: emptied fields ----

struct EmptiedCase {
  const char* name;
  const char* control;
  const char* caption;  // how the message names the field
};
void PrintTo(const EmptiedCase& c, std::ostream* out) { *out << c.name; }


class EditorEmptiedTest : public DialogsTest, public ::testing::WithParamInterface<EmptiedCase> {};

TEST_P(EditorEmptiedTest, EmptyingAStoredFieldIsRefusedAndNothingChanges) {
  const EmptiedCase& c = GetParam();
  auto editor = OpenEditor(MakeRecord("GLU", "S1", "5.5"));
  const int id = editor->m_ID.toInt();
  const TestRecord before = StoredById(id);
  editor->findChild<QLineEdit*>("1012")->setText("7.5");  // a change that alone would be saved
  if (auto* box = editor->findChild<QComboBox*>(c.control)) {
    box->setEditText("");
  } else {
    editor->findChild<QLineEdit*>(c.control)->setText("");
  }
  Save(editor.get());
  ASSERT_EQ(prompt.Texts().size(), 1);
  EXPECT_TRUE(prompt.Texts()[0].contains(c.caption)) << prompt.Texts()[0].toStdString();
  EXPECT_NE(prompt.Texts()[0], texts::kRevised);
  EXPECT_NE(editor->result(), QDialog::Accepted);
  const TestRecord after = StoredById(id);
  EXPECT_EQ(memcmp(&before, &after, sizeof before), 0) << "the store changed";
  EXPECT_EQ(editor->m_CheckData, "5.5") << "the row would show what was not stored";
}

INSTANTIATE_TEST_SUITE_P(
    Fields, EditorEmptiedTest,
    ::testing::Values(EmptiedCase{"SampleIndex", "1003", "Sample index"},
                      EmptiedCase{"Unit", "1022", "Unit"},
                      EmptiedCase{"SampleSource", "1041", "Sample source"},
                      EmptiedCase{"SampleType", "1042", "Sample type"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogsTest, FieldsEmptyInTheStoreMayStayEmptyButNotBecomeADeletion) {
  // A source that was never stored may stay empty; the value change is saved.
  auto editor = OpenEditor(MakeRecord("GLU", "S1", "5.5", apptest::Today(), "mmol/L", ""));
  const int id = editor->m_ID.toInt();
  editor->findChild<QLineEdit*>("1012")->setText("8.5");
  Save(editor.get());
  EXPECT_STREQ(StoredById(id).CheckData, "8.5");

  // No sample index and nothing changed would send a record without any text, a deletion.
  auto unchanged = OpenEditor(MakeRecord("GLU", "", "5.5"));
  const int second = unchanged->m_ID.toInt();
  Save(unchanged.get());
  EXPECT_EQ(prompt.Texts(), QStringList({texts::kRevised, texts::kNothingChanged}));
  EXPECT_EQ(StoredById(second).ID, second);
}

}  // namespace
