#include "vorlix_app.h"

#include <QApplication>
#include <QSettings>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "instance_lock.h"
#include "main_frame.h"
#include "screenshot.h"
#include "texts.h"
#include "vorlix/log_table.h"

namespace {

// Names the platform settings store; it holds only the framework's own settings.
constexpr char kSettingsOrganisation[] = "Application wizard produces local application";
// The application identifier is the desktop file's name.
constexpr char kDesktopFileName[] = "vorlix";

}  // namespace

int RunVorlix(int argc, char** argv) {
  setlocale(LC_ALL, "");
  // Libraries are looked up in the program folder's bin/ first by the library loader itself.

  // Single-instance guard: a second instance ends here, silently.
  InstanceLock instance;
  if (!instance.Acquire()) return 0;

  QApplication app(argc, argv);
  QApplication::setApplicationName(texts::kAppTitle);
  QApplication::setOrganizationName(kSettingsOrganisation);
  QGuiApplication::setDesktopFileName(kDesktopFileName);
  QSettings settings;  // the framework's settings store; the program keeps nothing in it

  vorlix::StartLog("vorlix");

  int result = 0;
  {
    CMainFrame frame;
    std::unique_ptr<ScreenshotAfterPaint> screenshot;
    const char* shotPath = getenv("VORLIX_SCREENSHOT");
    if (shotPath != nullptr && shotPath[0] != '\0') {
      screenshot = std::make_unique<ScreenshotAfterPaint>(&frame, QString::fromLocal8Bit(shotPath));
    }
    // The record store's first keyed database open takes a noticeable moment: the window is
    // painted first, and the view binds its libraries right after that first paint.
    frame.ConnectLibrariesAfterFirstPaint();
    frame.show();
    frame.InitialUpdate();
    frame.repaint();
    result = app.exec();
  }  // the frame and its view go first: the device readers are stopped and joined here
  return result;
}
