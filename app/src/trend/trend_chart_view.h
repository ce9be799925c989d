// TrendChartView: the chart area of the trend window, with its mouse handling.
//
// The view holds the plotted points in chart values (x: milliseconds since the epoch, as
// QDateTimeAxis counts them) and decides what of them the three point series draw: all points in
// the shown ranges while they are few enough to tell apart (values with their markers); when
// there are more than four per pixel column, the value line keeps the first, lowest, highest and
// last point of each column (which draws the same line) without markers, and the marker series
// keep one point per 2 x 2 pixel cell. Charts of 100,000 points thus draw and zoom quickly, and
// zooming in shows every point again. Hovering and clicking are found against all points.
//
// Left-dragging draws a rubber band and zooms into it; a left click without a drag on a point
// reports the point; the wheel zooms in and out around the mouse. Zooming only changes the two
// axes' ranges; ResetZoom puts back the full ranges. Window thread only.
#pragma once

#include <QChartView>
#include <QPointF>
#include <QRectF>

#include <vector>

class QDateTimeAxis;
class QRubberBand;
class QValueAxis;
class QXYSeries;

class TrendChartView : public QChartView {
  Q_OBJECT

 public:
  // Points within this many pixels of the mouse are under it.
  static constexpr int kHitRadius = 6;
  // A drag shorter than this (in both directions) is a click, not a rubber band.
  static constexpr int kMinBand = 6;

  // The axes and series belong to `chart`; the view takes the chart. `values` draws the points
  // (line and markers), `beyond2` and `beyond3` only markers.
  TrendChartView(QChart* chart, QDateTimeAxis* x, QValueAxis* y, QXYSeries* values,
                 QXYSeries* beyond2, QXYSeries* beyond3, QWidget* parent = nullptr);

  // The points in chart values (a point's index is its index in `values`) and those drawn as
  // beyond 2 and 3 SD.
  void SetPoints(const QList<QPointF>& values, const QList<QPointF>& beyond2,
                 const QList<QPointF>& beyond3);
  // The axes' ranges with nothing zoomed, in chart values; applies them.
  void SetFullRange(const QRectF& range);
  // Puts back the full ranges.
  void ResetZoom();
  // The ranges shown now, in chart values.
  QRectF ShownRange() const;
  // Shows the values under `band` (viewport pixels).
  void ZoomTo(const QRect& band);
  // Scales the shown ranges by `factor` (< 1 zooms in), keeping the value under `at` in place.
  void ZoomAt(const QPoint& at, double factor);

  // The point drawn nearest to `at` (viewport pixels) within kHitRadius, or -1.
  int PointAt(const QPoint& at) const;
  // Where a point is drawn, in viewport pixels; (0, 0) for an index out of range.
  QPointF PositionOf(int index) const;

 signals:
  // The mouse moved onto another point (index -1: onto none). `global` is the screen position.
  void pointHovered(int index, const QPoint& global);
  void pointClicked(int index);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // Tooltip requests are answered with the hovered point: the scene's own answer (no item has
  // a tooltip) would hide the point's tooltip as soon as the mouse rests.
  bool viewportEvent(QEvent* event) override;

 private:
  void ShowRange(const QRectF& range);
  QPointF ValueAt(const QPoint& at) const;
  // Gives the series what the shown ranges show of the points.
  void UpdateDrawn();

  QDateTimeAxis* m_x;
  QValueAxis* m_y;
  QXYSeries* m_series;  // the values
  QXYSeries* m_beyond2;
  QXYSeries* m_beyond3;
  QList<QPointF> m_points;
  std::vector<int> m_byX;  // indexes of m_points in ascending x
  QList<QPointF> m_beyond2Points;  // ascending x
  QList<QPointF> m_beyond3Points;  // ascending x
  QRectF m_full;           // x: ms since the epoch, y: value; top() is the lowest value
  QRubberBand* m_band;
  QPoint m_pressAt;
  int m_pressedPoint = -1;
  bool m_pressed = false;
  int m_hovered = -1;
};
