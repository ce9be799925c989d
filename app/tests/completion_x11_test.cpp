// Completion popups in the record editor and the item-name replacement dialog under a real X
// server with a window manager, driven by real pointer and key input (xdotool): a click on an
// entry chooses it, a click elsewhere closes the popup and reaches what was clicked, the keyboard
// works. Runs on its own Xvfb display with openbox; skipped where Xvfb, openbox or xdotool are
// missing. With VORLIX_SHOT_DIR set, screenshots of the dialogs go there (run it once more with
// QT_SCALE_FACTOR=1.5 to see them scaled).
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "app_test_support.h"
#include "program_folder.h"
#include "dialogs/about_dialog.h"
#include "dialogs/export_name_dialog.h"
#include "dialogs/record_editor.h"
#include "dialogs/rename_dialog.h"
#include "record_text.h"
#include "search/completion.h"
#include "texts.h"

namespace {

pid_t g_server = 0;
pid_t g_windowManager = 0;
bool g_ready = false;

pid_t Start(const std::vector<std::string>& command) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  pid = 0;
}

// Runs xdotool with `arguments`; true when it succeeded.
bool XDo(const QString& arguments) {
  return vorlix::testing::RunCommand("/usr/bin/xdotool " + arguments.toStdString()) == 0;
}

// The point in X screen pixels of a widget's local point.
QPoint ScreenPoint(QWidget* widget, QPoint local) {
  const QPoint logical = widget->mapToGlobal(local);
  const qreal ratio = widget->devicePixelRatioF();
  return QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio));
}

// Moves the pointer to `local` in `widget` as a hand does (a pause on the way), then clicks.
void Click(QWidget* widget, QPoint local) {
  const QPoint at = ScreenPoint(widget, local);
  XDo(QString("mousemove %1 %2 sleep 0.1 mousemove %3 %4 sleep 0.2 click 1")
          .arg(at.x() - 30)
          .arg(at.y() - 20)
          .arg(at.x())
          .arg(at.y()));
}
void Click(QWidget* widget) { Click(widget, widget->rect().center()); }

void Shot(const char* name) {
  const QByteArray folder = qgetenv("VORLIX_SHOT_DIR");
  if (folder.isEmpty()) return;
  QCoreApplication::processEvents();
  QTest::qWait(300);
  const QString scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                            ? "-x" + qEnvironmentVariable("QT_SCALE_FACTOR")
                            : QString();
  vorlix::testing::RunCommand("import -window root '" + folder.toStdString() + "/" + name +
                              scale.toStdString() + ".png'");
}

bool Visible(QAbstractItemView* popup) {
  return apptest::WaitFor([&] { return popup->isVisible(); }, 5000);
}
bool Hidden(QAbstractItemView* popup) {
  return apptest::WaitFor([&] { return !popup->isVisible(); }, 5000);
}

class CompletionX11Test : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/openbox", "/usr/bin/xdotool"}) {
      if (access(tool, X_OK) != 0) return;
    }
    // Xvfb picks a free display itself and writes its number to the pipe.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return;
    g_server = Start({"/usr/bin/Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0",
                      "1400x900x24", "-nolisten", "tcp"});
    close(pipeEnds[1]);
    std::string number;
    char c = 0;
    while (read(pipeEnds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipeEnds[0]);
    if (number.empty()) return;
    const std::string name = ":" + number;
    setenv("DISPLAY", name.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    g_windowManager = Start({"/usr/bin/openbox"});
    usleep(500000);
    apptest::App();
    g_ready = true;
  }
  static void TearDownTestSuite() {
    Stop(g_windowManager);
    Stop(g_server);
  }
  void SetUp() override {
    if (!g_ready) GTEST_SKIP() << "Xvfb, openbox or xdotool missing";
    apptest::Store(apptest::MakeRecord("GLU", "S01", "5.5"));
    apptest::Store(apptest::MakeRecord("GLB", "S02", "6.5", apptest::Today(), "ng/mL", "Ward 7"));
    apptest::Store(apptest::MakeRecord("GLY", "S03", "7.5"));
  }
  // Shows `dialog` and waits until the window manager made it the active window.
  static void Open(QDialog* dialog) {
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, 10000));
    QTest::qWait(200);
  }

  apptest::ScriptedPrompt prompt;
};

TEST_F(CompletionX11Test, EditorPopupTakesClicksAndLetsClicksElsewhereThrough) {
  COperateDataDlg editor;
  editor.m_title = texts::kEditTitle;
  editor.m_ID = "1";
  editor.m_SampleNum = "S01";
  editor.m_Analyte = "GLU";
  editor.m_CheckData = "5.5";
  editor.m_Unit = "ng/mL";
  editor.m_CheckTime = "2021/03/08 07:05:00";
  editor.m_SampleSource = "Ward 3";
  editor.m_SampleType = "Serum";
  Open(&editor);
  Shot("editor");
  auto* samples = editor.findChild<CSearchEdit*>("1003");
  QAbstractItemView* popup = samples->Popup();

  // A click on the field lists the names beginning with its text; a click on one chooses it.
  Click(samples);
  XDo("key ctrl+a BackSpace");
  XDo("type S0");
  ASSERT_TRUE(Visible(popup));
  ASSERT_TRUE(apptest::WaitFor([&] { return samples->text() == "S0"; }));
  Shot("editor-popup");
  EXPECT_EQ(samples->Entries(), QStringList({"S01", "S02", "S03"}));
  Click(popup->viewport(), popup->visualRect(popup->model()->index(1, 0)).center());
  ASSERT_TRUE(Hidden(popup));
  EXPECT_EQ(samples->text(), "S02");

  // With the popup open, a click on a field it does not cover closes it and focuses that field.
  XDo("key ctrl+a BackSpace");
  XDo("type S0");
  ASSERT_TRUE(Visible(popup));
  QLineEdit* target = nullptr;
  for (const char* id : {"1041", "1042", "1001"}) {
    auto* field = editor.findChild<QLineEdit*>(id);
    const QRect place(field->mapToGlobal(QPoint(0, 0)), field->size());
    if (!place.intersects(popup->geometry())) {
      target = field;
      break;
    }
  }
  ASSERT_NE(target, nullptr);
  const QString before = target->text();
  Click(target, QPoint(target->width() - 5, target->height() / 2));
  ASSERT_TRUE(Hidden(popup));
  ASSERT_TRUE(apptest::WaitFor([&] { return QApplication::focusWidget() == target; }));
  XDo("type X");
  ASSERT_TRUE(apptest::WaitFor([&] { return target->text() == before + "X"; }));
  EXPECT_EQ(samples->text(), "S0") << "the click typed into the field before";

  // The keyboard: Down opens the list, moves, Enter chooses; Esc closes.
  Click(samples);  // shows the names for "S0"
  ASSERT_TRUE(Visible(popup));
  XDo("key Escape");
  ASSERT_TRUE(Hidden(popup));
  XDo("key Down");
  ASSERT_TRUE(Visible(popup));
  XDo("key Down Down Down Return");
  ASSERT_TRUE(Hidden(popup));
  EXPECT_EQ(samples->text(), "S03");
  XDo("key BackSpace");
  ASSERT_TRUE(Visible(popup));
  XDo("key Escape");
  ASSERT_TRUE(Hidden(popup));
  EXPECT_TRUE(editor.isVisible()) << "Esc closed the dialog instead of the popup";
  EXPECT_EQ(samples->text(), "S0");
}

TEST_F(CompletionX11Test, RenamePopupTakesClicksAndSaveIsReachedThroughIt) {
  ReName dialog;
  Open(&dialog);
  auto* oldEdit = dialog.findChild<CSearchEdit*>("32785");
  auto* newEdit = dialog.findChild<CSearchEdit*>("32786");
  QAbstractItemView* popup = oldEdit->Popup();

  Click(oldEdit);
  XDo("type gl");
  ASSERT_TRUE(Visible(popup));
  Shot("rename-popup");
  const QModelIndex first = popup->model()->index(0, 0);
  EXPECT_EQ(first.data().toString(), "GLB");
  Click(popup->viewport(), popup->visualRect(first).center());
  ASSERT_TRUE(Hidden(popup));
  EXPECT_EQ(oldEdit->text(), "GLB");

  Click(newEdit);
  XDo("type Glucose");
  ASSERT_TRUE(apptest::WaitFor([&] { return newEdit->text() == "Glucose"; }));
  Click(oldEdit);
  XDo("key End BackSpace");
  ASSERT_TRUE(Visible(oldEdit->Popup()));
  // Save lies outside the popup: the click closes the popup and presses Save.
  Click(dialog.findChild<QPushButton*>("1"));
  ASSERT_TRUE(apptest::WaitFor([&] { return !dialog.isVisible(); }));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.m_oldName, "GL");
  EXPECT_EQ(dialog.m_newName, "Glucose");
}

TEST_F(CompletionX11Test, DialogScreenshots) {
  if (qEnvironmentVariableIsEmpty("VORLIX_SHOT_DIR")) GTEST_SKIP() << "no VORLIX_SHOT_DIR";
  CSetExportName name;
  Open(&name);
  Shot("export-name");
  name.close();
  CAboutDlg about;
  Open(&about);
  Shot("about");
}

}  // namespace
