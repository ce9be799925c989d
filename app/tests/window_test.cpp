// The main window: the menus, the eight-button toolbar and the status bar's panes, the commands
// that are always disabled, the About box, closing, the window's minimum size and its texts at
// larger fonts, and the one function that shows message boxes.
#include <QAction>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "app_test_support.h"
#include "commands/user_prompt.h"
#include "program_images.h"
#include "records/record_list_view.h"
#include "search/search_panel.h"
#include "commands/record_commands.h"
#include "window/main_window.h"
#include "window/status.h"

namespace {

// InitialUpdate is called after show, in the same order the layout helper uses.
struct WindowTest : ::testing::Test {
  void SetUp() override {
    apptest::App();
    window = std::make_unique<MainWindow>();
    window->show();
    window->InitialUpdate();
  }
  std::unique_ptr<MainWindow> window;
};

// Each menu is compared by its items' command ids in order. Every item must also be the very
// action Command(id) returns, so each command has one action shared by the menu and the toolbar.
TEST_F(WindowTest, MenuHoldsTheCommandsInOrder) {
  EXPECT_EQ(window->windowTitle(), "Vorlix");
  const QList<QAction*> popups = window->menuBar()->actions();
  const QStringList titles = {"System", "Datamanager", "Report", "View(&V)", "Help(&H)"};
  ASSERT_EQ(popups.size(), titles.size());
  const std::vector<std::vector<int>> items = {{32771, 32772, 32773, 0, 32774},
                                               {32775, 32776, 32777, 32778, 0, 32790, 32791,
                                                32792, 32793},
                                               {32779, 32780, 32784, 0, 32786},
                                               {59392, 59393, 0, 32785},
                                               {57664}};
  for (int i = 0; i < popups.size(); ++i) {
    EXPECT_EQ(popups[i]->text(), titles[i]);
    std::vector<int> ids;
    for (QAction* item : popups[i]->menu()->actions()) {
      // Separators carry no id, so 0 stands for them in the expected lists.
      ids.push_back(item->isSeparator() ? 0 : item->data().toInt());
      if (!item->isSeparator()) EXPECT_EQ(window->Command(ids.back()), item);
    }
    EXPECT_EQ(ids, items[static_cast<size_t>(i)]) << titles[i].toStdString();
  }
  EXPECT_EQ(window->Command(32773)->text(), "manua Import");
  EXPECT_EQ(window->Command(32774)->text(), "Close");
  EXPECT_FALSE(window->Command(32780)->isEnabled()) << "ReportTemplate can never be chosen";
  EXPECT_TRUE(window->Command(32784)->isEnabled());
}

TEST_F(WindowTest, ToolbarHasNineImageButtonsAndTheStatusBarItsPanes) {
  // The toolbar lists the commands in this order, which differs from their menu order.
  const int order[] = {32771, 32772, 32773, 32779, 32775, 32776, 32777, 32778, 32785};
  const QList<QAction*> buttons = window->ToolBar()->actions();
  ASSERT_EQ(buttons.size(), 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(buttons[i], window->Command(order[i]));
    QWidget* button = window->ToolBar()->widgetForAction(buttons[i]);
    // Each button is 125 by 69, a few pixels larger than the 118 by 63 icons checked below.
    EXPECT_EQ(button->size(), QSize(125, 69));
    EXPECT_FALSE(buttons[i]->icon().isNull());
  }
  EXPECT_EQ(window->ToolBar()->iconSize(), QSize(118, 63));
  // The strip holds eight pictures side by side, each the size of a toolbar icon.
  const QImage strip = ToolbarStrip();
  EXPECT_EQ(strip.size(), QSize(8 * 118, 63));
  // Every picture of the strip draws something on its white ground.
  for (int i = 0; i < 8; ++i) {
    // Only the top 46 pixel rows of each picture are counted.
    const QImage picture = strip.copy(i * 118, 0, 118, 46);
    int inked = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) inked += picture.pixel(x, y) != qRgb(255, 255, 255);
    }
    // More than 200 non-white pixels count as a drawn picture.
    EXPECT_GT(inked, 200) << "picture " << i;
  }
  QStringList panes;
  for (QLabel* pane : window->statusBar()->findChildren<QLabel*>()) {
    // The presence pane's text depends on what is attached to this machine.
    if (pane->objectName() != "statusPresence") panes << pane->text();
  }
  // The panes are expected in the order their labels are found as children of the status bar.
  EXPECT_EQ(panes, QStringList({"Ready", "CAP", "NUM", "SCRL"}));
  // The signal is emitted directly, so the presence pane's text must follow the commands' signal
  // alone.
  emit window->Commands().presenceChanged("Instruments 0101 and 0201 attached");
  EXPECT_EQ(window->Status().PresenceText(), "Instruments 0101 and 0201 attached");
  window->Status().Show("Reading instrument 0201: 12 of 36");
  EXPECT_EQ(window->Status().Text(), "Reading instrument 0201: 12 of 36");
  // An empty text puts "Ready" back.
  window->Status().Show(QString());
  EXPECT_EQ(window->Status().Text(), "Ready");
}

// The window is never larger than 1440 by 900. The central widget is no larger than the form,
// unless the widget's minimum size hint is larger than the form, in which case the widget is held
// at that minimum.
TEST_F(WindowTest, WindowIsShrunkToTheFormAndNeverGrown) {
  EXPECT_LE(window->width(), 1440);
  EXPECT_LE(window->height(), 900);
  const QSize form = window->FormSize();
  const QSize central = window->centralWidget()->size();
  EXPECT_TRUE(central.width() <= form.width() ||
              central.width() <= window->centralWidget()->minimumSizeHint().width());
  EXPECT_TRUE(central.height() <= form.height() ||
              central.height() <= window->centralWidget()->minimumSizeHint().height());
}

// Every label and date is whole, and Search and Reset stay on the window however small it is
// made, at the default font and at one half larger (as QT_SCALE_FACTOR=1.5 with a font that
// does not scale exactly).
TEST_F(WindowTest, TextsAreWholeAndSearchAndResetStayReachable) {
  const QFont normal = window->font();
  QFont large = normal;
  // The large font is 1.5 times the normal point size.
  large.setPointSizeF(normal.pointSizeF() * 1.5);
  for (const QFont& font : {normal, large}) {
    SCOPED_TRACE(font.pointSizeF());
    window->setFont(font);
    // Each font is tried at the full size and at 40 by 40; the small size is far below the
    // window's minimum, so the minimum size decides the layout.
    for (const QSize& size : {QSize(1440, 900), QSize(40, 40)}) {
      window->resize(size);
      // Processing events lets the layouts settle before anything is measured.
      QCoreApplication::processEvents();
      SearchPanel* panel = window->Panel();
      for (QLabel* label : panel->findChildren<QLabel*>()) {
        if (label->isHidden()) continue;
        // A label narrower than its size hint would show its text cut off.
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
      }
      for (QWidget* field : std::initializer_list<QWidget*>{panel->DateFrom(), panel->DateTo(),
                                                          panel->SearchButton(),
                                                          panel->ResetButton()}) {
        EXPECT_GE(field->width(), field->sizeHint().width()) << field->objectName().toStdString();
        // The field's rectangle in window coordinates must lie wholly within the window, or part
        // of it would be out of reach.
        const QRect onWindow(field->mapTo(window.get(), QPoint(0, 0)), field->size());
        EXPECT_TRUE(window->rect().contains(onWindow)) << field->objectName().toStdString();
      }
      // The list keeps room for at least four rows.
      EXPECT_GE(window->List()->height(), 4 * window->List()->verticalHeader()->defaultSectionSize());
    }
  }
}

TEST_F(WindowTest, AboutBox) {
  apptest::ScriptedPrompt prompt;
  QString caption, text;
  // The handler reads the dialog's title and all its label texts, then closes it as accepted, so
  // no box waits for a user.
  prompt.onDialog = [&](QDialog* dialog) {
    caption = dialog->windowTitle();
    for (QLabel* label : dialog->findChildren<QLabel*>()) text += label->text();
    return QDialog::Accepted;
  };
  window->Command(57664)->trigger();
  EXPECT_EQ(caption, "About Vorlix");
  EXPECT_TRUE(text.contains(QString::fromUtf8("Vorlix\xEF\xBC\x8C" "1.0")));
}

// System > Close once hid the window and left the program running in its event loop.
TEST(CloseTest, CloseCommandAndCloseButtonBothEndTheEventLoop) {
  apptest::App();
  apptest::ScriptedPrompt prompt;
  // Each way is tried with a new window, and exec must return 0 both times.
  for (bool byCommand : {true, false}) {
    SCOPED_TRACE(byCommand ? "System > Close" : "close button");
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The close is queued with a zero-delay timer so that it runs inside the event loop started by
    // exec below.
    QTimer::singleShot(0, &window, [&] {
      if (byCommand) {
        window.Command(32774)->trigger();
      } else {
        window.close();  // what the window manager's close request does
      }
    });
    // After 20 s the watchdog exits the loop with 2, so a loop that runs on fails the test instead
    // of hanging.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    watchdog.start(20000);
    EXPECT_EQ(QApplication::exec(), 0) << "the event loop ran on after Close";
    EXPECT_FALSE(window.isVisible());
  }
  EXPECT_TRUE(prompt.messages.empty()) << "closing asks nothing";
}

// The one function that shows message boxes: a question answered with Enter by habit says No.
TEST(UserPromptTest, QuestionsHaveNoAsTheirDefaultButton) {
  apptest::App();
  QString defaultButton;
  QTimer answer;
  // Message blocks in its own loop until it is answered, so this timer polls every 20 ms for the
  // box to become the active modal widget.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    // Polling stops once the box is found, so only one key press reaches it.
    answer.stop();
    if (box->defaultButton() != nullptr) defaultButton = box->defaultButton()->text();
    // Return picks the default button, so an answer of No shows that No is the default.
    QTest::keyClick(box, Qt::Key_Return);
  });
  answer.start(20);
  const int chosen = UserPrompt::Current().Message(nullptr, "Delete data or not", QString(),
                                                   UserPrompt::ButtonsYesNo);
  EXPECT_EQ(chosen, UserPrompt::AnswerNo);
  // Removing '&' drops the mnemonic marker from the button text.
  EXPECT_EQ(defaultButton.remove('&'), "No");
}

}  // namespace
