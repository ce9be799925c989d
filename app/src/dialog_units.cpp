#include "dialog_units.h"

#include <QFontMetrics>
#include <QWidget>

DialogUnits::DialogUnits(const QFont& font) {
  QFontMetrics metrics(font);
  // The average width over the Latin letters, rounded, as the original platform measures it.
  const int letters =
      metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  m_baseWidth = (letters / 26 + 1) / 2;
  m_baseHeight = metrics.height();
  if (m_baseWidth < 1) m_baseWidth = 1;
  if (m_baseHeight < 1) m_baseHeight = 1;
}

QRect DialogUnits::Rect(int left, int top, int width, int height) const {
  return QRect(X(left), Y(top), X(width), Y(height));
}

void DialogUnits::Place(QWidget* widget, int left, int top, int width, int height) const {
  widget->setGeometry(Rect(left, top, width, height));
}
