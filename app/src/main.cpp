// The program Vorlix: start-up in its fixed order (single-instance guard, log start, settings
// store, main window), the event loop, then shut-down.
//
// When the environment names a file in VORLIX_SCREENSHOT, the program saves a picture of the
// screen (or of the main window where the screen cannot be read) to that PNG file once the main
// window has been painted, and ends.
#include <QApplication>
#include <QSettings>

#include <clocale>
#include <cstdlib>
#include <memory>

#include "instance_lock.h"
#include "screenshot.h"
#include "texts.h"
#include "vorlix/log_table.h"
#include "window/main_window.h"

namespace {

// Names the platform settings store; it holds only the framework's own settings.
constexpr char kSettingsOrganisation[] = "Application wizard produces local application";
// The application identifier is the desktop file's name.
constexpr char kDesktopFileName[] = "vorlix";

}  // namespace

int main(int argc, char** argv) {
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
    MainWindow window;
    std::unique_ptr<ScreenshotAfterPaint> screenshot;
    const char* shotPath = getenv("VORLIX_SCREENSHOT");
    if (shotPath != nullptr && shotPath[0] != '\0') {
      screenshot = std::make_unique<ScreenshotAfterPaint>(&window, QString::fromLocal8Bit(shotPath));
    }
    // The record store's first keyed database open takes a noticeable moment: the window is
    // painted first, and the commands bind their libraries right after that first paint.
    window.ConnectLibrariesAfterFirstPaint();
    window.show();
    window.InitialUpdate();
    window.repaint();
    // Closing the window (its close button or System > Close) ends the event loop.
    result = app.exec();
  }  // the window and its commands go first: the device readers are stopped and joined here
  return result;
}
