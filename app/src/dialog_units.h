// Dialog geometry: the dialog templates give positions in dialog units, which become pixels
// through the dialog font's average character width and height (x * width / 4, y * height / 8).
#pragma once

#include <QFont>
#include <QRect>

class QWidget;

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);

  int BaseWidth() const { return m_baseWidth; }
  int BaseHeight() const { return m_baseHeight; }
  int X(int units) const { return units * m_baseWidth / 4; }
  int Y(int units) const { return units * m_baseHeight / 8; }
  QRect Rect(int left, int top, int width, int height) const;
  // Places `widget` at a template rectangle.
  void Place(QWidget* widget, int left, int top, int width, int height) const;

 private:
  int m_baseWidth;   // average character width in pixels
  int m_baseHeight;  // character height in pixels
};
