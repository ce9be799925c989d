// ScreenshotAfterPaint: saves a picture of a window once it has been painted, then ends the
// event loop. The run command uses it (through VORLIX_SCREENSHOT) to show what a user would see
// on a machine without a display, and the start-up benchmark to know when the window is up.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

class ScreenshotAfterPaint : public QObject {
 public:
  // Watches `window`; after its first paint saves the screen area of the window (or, where the
  // platform cannot read the screen, the window's own rendering) to the PNG file `path` (which
  // appears whole, by rename), then exits the event loop with 0 (1 when the file could not be
  // written) once the events queued until then are handled.
  ScreenshotAfterPaint(QWidget* window, QString path);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Take();

  QWidget* m_window;
  QString m_path;
  bool m_scheduled = false;
};
