#include "vorlix_app.h"

#include <QApplication>
#include <QEvent>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWindow>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "instance_lock.h"
#include "main_frame.h"
#include "texts.h"
#include "vorlix/log_table.h"

namespace {

// Names the platform settings store; it holds only the framework's own settings.
constexpr char kSettingsOrganisation[] = "Application wizard produces local application";
// The application identifier is the desktop file's name.
constexpr char kDesktopFileName[] = "vorlix";

// Saves a screenshot after the main window's first paint, then ends the event loop.
class ScreenshotAfterPaint : public QObject {
 public:
  ScreenshotAfterPaint(QWidget* window, QString path) : m_window(window), m_path(std::move(path)) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_window && event->type() == QEvent::Paint && !m_scheduled) {
      m_scheduled = true;
      // Let this paint reach the screen first.
      QTimer::singleShot(300, this, [this] { Take(); });
    }
    return false;
  }

 private:
  void Take() {
    QPixmap picture;
    QScreen* screen = m_window->screen();
    if (screen != nullptr && QGuiApplication::platformName() == "xcb") {
      const QRect frame = m_window->frameGeometry();
      picture = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    }
    if (picture.isNull()) picture = m_window->grab();
    const bool saved = picture.save(m_path, "PNG");
    fprintf(stderr, "%s %s\n", saved ? "screenshot saved to" : "could not save the screenshot to",
            m_path.toLocal8Bit().constData());
    QCoreApplication::exit(saved ? 0 : 1);
  }

  QWidget* m_window;
  QString m_path;
  bool m_scheduled = false;
};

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
    frame.show();
    frame.InitialUpdate();
    frame.repaint();

    std::unique_ptr<ScreenshotAfterPaint> screenshot;
    const char* shotPath = getenv("VORLIX_SCREENSHOT");
    if (shotPath != nullptr && shotPath[0] != '\0') {
      screenshot = std::make_unique<ScreenshotAfterPaint>(&frame, QString::fromLocal8Bit(shotPath));
      frame.update();
    }
    result = app.exec();
  }  // the frame and its view go first: the device readers are stopped and joined here
  return result;
}
