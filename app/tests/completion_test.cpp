// The completion edit and its popup against the real record store: queries while typing, the
// popup's place and size, choosing a name.
#include <QListWidget>
#include <QTest>

#include "app_test_support.h"
#include "search_edit.h"

namespace {

struct CompletionTest : ::testing::Test {
  static void SetUpTestSuite() {
    apptest::App();
    for (const char* item : {"A1", "AB1", "AB2", "AC", "B7"}) {
      apptest::Store(apptest::MakeRecord(item, "S1", "1"));
    }
  }
  void SetUp() override {
    window = std::make_unique<QWidget>();
    window->resize(400, 200);
    edit = new CSearchEdit(window.get());
    edit->setGeometry(20, 30, 150, 24);
    edit->Tie(LookupAnalyte);
    window->show();
  }

  std::unique_ptr<QWidget> window;
  CSearchEdit* edit = nullptr;
};

TEST_F(CompletionTest, TypingQueriesTheWholeTextAndShowsOnlyTheLatestAnswer) {
  QTest::mouseClick(edit, Qt::LeftButton);  // creates, places and fills the popup
  CMySearch* popup = edit->Popup();
  ASSERT_TRUE(popup->Created());
  EXPECT_EQ(popup->Entries(), QStringList({"A1", "AB1", "AB2", "AC", "B7"}));

  QTest::keyClicks(edit, "A");
  EXPECT_EQ(popup->Entries(), QStringList({"A1", "AB1", "AB2", "AC"}));
  QTest::keyClicks(edit, "B");
  EXPECT_EQ(popup->Entries(), QStringList({"AB1", "AB2"}));
  EXPECT_TRUE(popup->isVisible());

  // Directly under the edit, as wide as the edit, as high as its entries plus 14 pixels.
  const QPoint corner = edit->mapToGlobal(QPoint(0, edit->height()));
  EXPECT_EQ(popup->geometry().topLeft(), corner);
  EXPECT_EQ(popup->width(), edit->width());
  EXPECT_EQ(popup->height(), 2 * popup->List()->sizeHintForRow(0) + 14);
}

TEST_F(CompletionTest, AnEmptyAnswerShowsAnEmptyPopupOfFourteenPixels) {
  edit->ShowPopup();
  QTest::keyClicks(edit, "ZZ");
  EXPECT_TRUE(edit->Popup()->Entries().isEmpty());
  EXPECT_TRUE(edit->Popup()->isVisible());
  EXPECT_EQ(edit->Popup()->height(), 14);
}

TEST_F(CompletionTest, ChoosingANameFillsTheEditAndHidesThePopup) {
  edit->ShowPopup();
  QTest::keyClicks(edit, "AB");
  ASSERT_EQ(edit->Popup()->Entries(), QStringList({"AB1", "AB2"}));
  edit->Popup()->Choose(1);
  EXPECT_EQ(edit->text(), "AB2");
  ASSERT_TRUE(apptest::WaitFor([&] { return !edit->Popup()->isVisible(); }, 2000));
  QCoreApplication::processEvents();
  EXPECT_FALSE(edit->Popup()->isVisible());
}

TEST_F(CompletionTest, ListsBeforeThePopupExistsAreIgnored) {
  edit->setText("A");  // a query runs, but the popup window does not exist yet
  EXPECT_FALSE(edit->Popup()->Created());
  EXPECT_TRUE(edit->Popup()->Entries().isEmpty());
  EXPECT_FALSE(edit->Popup()->isVisible());
}

}  // namespace
