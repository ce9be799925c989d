// The completion edit against the real record store: the names it offers while typing, choosing
// with the keyboard and the mouse, the popup's size and place with many names, and names stored
// while the program runs.
#include <QAbstractItemView>
#include <QCompleter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "app_test_support.h"
#include "search/completion.h"

namespace {

struct CompletionTest : ::testing::Test {
  static void SetUpTestSuite() {
    apptest::App();
    for (const char* item : {"A1", "AB1", "AB2", "ac", "B7", "AB1"}) {
      apptest::Store(apptest::MakeRecord(item, "S1", "1"));
    }
  }
  void SetUp() override {
    window = std::make_unique<QWidget>();
    window->resize(400, 200);
    edit = new CSearchEdit(window.get());
    edit->setGeometry(20, 30, 150, 24);
    edit->Tie(LookupAnalyte);
    other = new QLineEdit(window.get());
    other->setGeometry(20, 100, 150, 24);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  QAbstractItemView* Popup() const { return edit->Popup(); }
  // Types `keys` into the focused edit, as the user does.
  void Type(const char* keys) { QTest::keyClicks(QApplication::focusWidget(), keys); }

  std::unique_ptr<QWidget> window;
  CSearchEdit* edit = nullptr;
  QLineEdit* other = nullptr;
};

TEST_F(CompletionTest, TypingOffersEachStoredNameOnceThatBeginsWithTheText) {
  QTest::mouseClick(edit, Qt::LeftButton);
  EXPECT_EQ(edit->Names(), QStringList({"A1", "AB1", "AB2", "B7", "ac"}));  // byte order
  Type("a");
  EXPECT_TRUE(Popup()->isVisible());
  EXPECT_EQ(edit->Entries(), QStringList({"A1", "AB1", "AB2", "ac"}));  // any case, as stored
  Type("B");
  EXPECT_EQ(edit->Entries(), QStringList({"AB1", "AB2"}));
  Type("9");
  EXPECT_FALSE(Popup()->isVisible()) << "no popup when nothing matches";
}

TEST_F(CompletionTest, KeysMoveChooseAndClose) {
  edit->setFocus();
  Type("AB");
  ASSERT_TRUE(Popup()->isVisible());
  QTest::keyClick(Popup(), Qt::Key_Escape);
  EXPECT_FALSE(Popup()->isVisible());
  EXPECT_EQ(edit->text(), "AB");

  QTest::keyClick(edit, Qt::Key_Down);  // opens the list for the text typed so far
  ASSERT_TRUE(Popup()->isVisible());
  QTest::keyClick(Popup(), Qt::Key_Down);
  QTest::keyClick(Popup(), Qt::Key_Down);
  QTest::keyClick(Popup(), Qt::Key_Return);
  EXPECT_FALSE(Popup()->isVisible());
  EXPECT_EQ(edit->text(), "AB2");
  EXPECT_EQ(QApplication::focusWidget(), edit);
}

TEST_F(CompletionTest, AClickOnAnEntryChoosesIt) {
  QTest::mouseClick(edit, Qt::LeftButton);
  Type("A");
  ASSERT_TRUE(Popup()->isVisible());
  const QModelIndex second = Popup()->model()->index(1, 0);
  QTest::mouseClick(Popup()->viewport(), Qt::LeftButton, {},
                    Popup()->visualRect(second).center());
  EXPECT_EQ(edit->text(), "AB1");
  EXPECT_FALSE(Popup()->isVisible());
}

TEST_F(CompletionTest, HundredsOfNamesGiveAScrollingPopupOnScreenBesideTheField) {
  auto* samples = new CSearchEdit(window.get());
  samples->Tie(LookupSampleNum);
  samples->show();
  // Near the bottom of the screen the popup opens above the field instead of below it.
  const QRect screen = window->screen()->availableGeometry();
  for (const int fieldTop : {30, screen.height() - 40}) {
    SCOPED_TRACE(fieldTop);
    window->move(screen.topLeft());
    samples->setGeometry(200, fieldTop, 150, 24);
    window->resize(400, screen.height());
    if (fieldTop == 30) {
      for (int i = 0; i < 400; ++i) {
        apptest::Store(apptest::MakeRecord("GLU", "N" + std::to_string(10000 + i), "1"));
      }
    }
    samples->setFocus();
    samples->clear();
    Type("N1");
    QAbstractItemView* popup = samples->Popup();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(samples->Entries().size(), 400);
    const int row = popup->sizeHintForRow(0);
    EXPECT_LE(popup->height(), (CSearchEdit::kVisibleRows + 1) * row);
    EXPECT_GE(popup->height(), (CSearchEdit::kVisibleRows - 1) * row);
    EXPECT_TRUE(popup->verticalScrollBar()->isVisible());
    EXPECT_TRUE(screen.contains(popup->geometry())) << "popup leaves the screen";
    // Qt lays the popup over the field's frame (two pixels), never over its text.
    const QRect field(samples->mapToGlobal(QPoint(0, 0)), samples->size());
    EXPECT_FALSE(field.adjusted(0, 2, 0, -2).intersects(popup->geometry())) << "popup covers its field";
    EXPECT_TRUE(field.adjusted(0, -3, 0, 3).intersects(popup->geometry())) << "popup away from its field";
    samples->HidePopup();
  }
}

TEST_F(CompletionTest, NamesStoredWhileRunningAreOfferedOnTheNextVisit) {
  edit->setFocus();
  Type("Z");
  EXPECT_FALSE(Popup()->isVisible());
  apptest::Store(apptest::MakeRecord("Zinc", "S1", "1"));
  other->setFocus();
  edit->setFocus();
  Type("i");
  EXPECT_TRUE(Popup()->isVisible());
  EXPECT_EQ(edit->Entries(), QStringList({"Zinc"}));
}

TEST_F(CompletionTest, TextSetByTheProgramOpensNoPopup) {
  edit->setText("A");
  QCoreApplication::processEvents();
  EXPECT_FALSE(Popup()->isVisible());
}

}  // namespace
