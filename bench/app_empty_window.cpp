// An empty Qt main window of the program's size, shown and captured after its first paint as
// the program does with VORLIX_SCREENSHOT: the baseline of the start-up benchmark.
#include <QApplication>
#include <QMainWindow>

#include <cstdlib>

#include "screenshot.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("empty");
  window.resize(1440, 900);
  window.show();
  window.repaint();
  const char* path = getenv("VORLIX_SCREENSHOT");
  ScreenshotAfterPaint screenshot(&window, path != nullptr ? path : "/dev/null");
  window.update();
  return app.exec();
}
