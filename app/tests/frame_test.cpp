// The main window: menu 128, the eight-button toolbar, the status bar's panes, the commands that
// are always disabled, the About box and the Close command.
#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "app_test_support.h"
#include "main_frame.h"
#include "program_images.h"
#include "vorlix_view.h"

namespace {

// Each test gets a new frame that is shown and then given its initial update, so the menus,
// toolbar widgets and sizes exist before any check runs.
struct FrameTest : ::testing::Test {
  void SetUp() override {
    // Called first because Qt widgets need an application object before any of them is
    // constructed.
    apptest::App();
    frame = std::make_unique<CMainFrame>();
    frame->show();
    frame->InitialUpdate();
  }
  std::unique_ptr<CMainFrame> frame;
};

// Checks the title, the five menu-bar titles and, for each popup, the object names of its actions
// in order.
TEST_F(FrameTest, MenuHoldsTheCommandsInOrder) {
  EXPECT_EQ(frame->windowTitle(), "Vorlix");
  const QList<QAction*> popups = frame->menuBar()->actions();
  const QStringList titles = {"System", "Datamanager", "Report", "View(&V)", "Help(&H)"};
  ASSERT_EQ(popups.size(), titles.size());
  // One list per popup, in menu-bar order; the empty entry in the first list marks the separator
  // between 32773 and 32774.
  const std::vector<QStringList> items = {
      {"32771", "32772", "32773", "", "32774"},
      {"32775", "32776", "32777", "32778"},
      {"32779", "32780", "32784"},
      {"59392", "59393"},
      {"57664"}};
  for (int i = 0; i < popups.size(); ++i) {
    EXPECT_EQ(popups[i]->text(), titles[i]);
    QStringList ids;
    // A separator has no object name worth comparing, so it is recorded as "" to keep its place in
    // the list.
    for (QAction* item : popups[i]->menu()->actions()) ids << (item->isSeparator() ? "" : item->objectName());
    EXPECT_EQ(ids, items[static_cast<size_t>(i)]) << titles[i].toStdString();
  }
  EXPECT_EQ(frame->Command(32773)->text(), "manua Import");
  // 32780 sits in the Report menu but must stay disabled, while the entry after it, 32784, is
  // enabled.
  EXPECT_FALSE(frame->Command(32780)->isEnabled()) << "ReportTemplate can never be chosen";
  EXPECT_TRUE(frame->Command(32784)->isEnabled());
}

TEST_F(FrameTest, ToolbarHasEightImageButtonsAndTheStatusBarFourPanes) {
  // The toolbar order differs from the menu order: 32779 comes between 32773 and 32775.
  const int order[] = {32771, 32772, 32773, 32779, 32775, 32776, 32777, 32778};
  const QList<QAction*> buttons = frame->ToolBar()->actions();
  ASSERT_EQ(buttons.size(), 8);
  for (int i = 0; i < 8; ++i) {
    // Pointers are compared, so the toolbar must hold the very QAction objects that the menus
    // hold.
    EXPECT_EQ(buttons[i], frame->Command(order[i]));
    QWidget* button = frame->ToolBar()->widgetForAction(buttons[i]);
    // Each button is 125 x 69 around a 118 x 63 icon, which leaves 7 pixels of width and 6 of
    // height.
    EXPECT_EQ(button->size(), QSize(125, 69));
    EXPECT_FALSE(buttons[i]->icon().isNull());
  }
  EXPECT_EQ(frame->ToolBar()->iconSize(), QSize(118, 63));
  const QImage strip = ToolbarStrip();
  // The eight pictures lie side by side in one strip: 8 * 118 = 944 pixels wide and 63 high.
  EXPECT_EQ(strip.size(), QSize(8 * 118, 63));
  // Every picture of the strip draws something on its white ground.
  for (int i = 0; i < 8; ++i) {
    // Picture i starts at x = i * 118, and only its top 46 rows are counted.
    const QImage picture = strip.copy(i * 118, 0, 118, 46);
    int inked = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) inked += picture.pixel(x, y) != qRgb(255, 255, 255);
    }
    EXPECT_GT(inked, 200) << "picture " << i;
  }
  QStringList panes;
  // Only labels with text are kept, so the empty pane drops out and three texts remain.
  for (QLabel* pane : frame->statusBar()->findChildren<QLabel*>()) {
    if (!pane->text().isEmpty()) panes << pane->text();
  }
  EXPECT_EQ(panes, QStringList({"CAP", "NUM", "SCRL"}));
  EXPECT_EQ(frame->statusBar()->currentMessage(), "Ready");
}

// The frame may be smaller than 1440 x 900, and the view never larger than its form.
TEST_F(FrameTest, FrameIsShrunkToTheFormAndNeverGrown) {
  EXPECT_LE(frame->width(), 1440);
  EXPECT_LE(frame->height(), 900);
  const QSize form = frame->View()->FormSize();
  EXPECT_LE(frame->View()->width(), form.width());
  EXPECT_LE(frame->View()->height(), form.height());
}

TEST_F(FrameTest, AboutBoxAndCloseCommand) {
  apptest::ScriptedPrompt prompt;
  QString caption, text;
  // Records the dialog's caption and the joined text of all its labels, then accepts it so that
  // the command returns.
  prompt.onDialog = [&](QDialog* dialog) {
    caption = dialog->windowTitle();
    for (QLabel* label : dialog->findChildren<QLabel*>()) text += label->text();
    return QDialog::Accepted;
  };
  frame->Command(57664)->trigger();
  EXPECT_EQ(caption, "About Vorlix");
  // The expected text is the program name, a UTF-8 byte sequence and then the version number.
  EXPECT_TRUE(text.contains(QString::fromUtf8("Vorlix\xEF\xBC\x8C" "1.0")));

  frame->Command(32774)->trigger();  // Close: hidden at once, closed by a posted request
  EXPECT_FALSE(frame->isVisible());
  // Lets the posted close request be delivered; the frame must still be hidden afterwards.
  QCoreApplication::processEvents();
  EXPECT_FALSE(frame->isVisible());
  EXPECT_TRUE(prompt.messages.empty()) << "closing asks nothing";
}

}  // namespace
