#include "screenshot.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {
// Time for the first paint to reach an X server's screen before it is read back.
constexpr int kSettleMs = 300;
}  // namespace

ScreenshotAfterPaint::ScreenshotAfterPaint(QWidget* window, QString path)
    : m_window(window), m_path(std::move(path)) {
  window->installEventFilter(this);
}

bool ScreenshotAfterPaint::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_window && event->type() == QEvent::Paint && !m_scheduled) {
    m_scheduled = true;
    const bool screenReadable = QGuiApplication::platformName() == "xcb";
    QTimer::singleShot(screenReadable ? kSettleMs : 0, this, [this] { Take(); });
  }
  return false;
}

void ScreenshotAfterPaint::Take() {
  QPixmap picture;
  QScreen* screen = m_window->screen();
  if (screen != nullptr && QGuiApplication::platformName() == "xcb") {
    const QRect frame = m_window->frameGeometry();
    picture = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  }
  if (picture.isNull()) picture = m_window->grab();
  // Written beside and renamed, so the file appears whole: watchers may time its appearance.
  const QString part = m_path + ".part";
  QFile::remove(m_path);
  const bool saved = picture.save(part, "PNG") && QFile::rename(part, m_path);
  fprintf(stderr, "%s %s\n", saved ? "screenshot saved to" : "could not save the screenshot to",
          m_path.toLocal8Bit().constData());
  // Work already queued (the view binding its libraries) still runs before the loop ends.
  QTimer::singleShot(0, [saved] { QCoreApplication::exit(saved ? 0 : 1); });
}
