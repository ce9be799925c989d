/*
 * Thins the trend points to what the axes show and handles the mouse over the chart. SetPoints
 * keeps the full point list and an index ordered by x. Any change of an axis range or of the plot
 * area runs UpdateDrawn, which recomputes the three series. So ShowRange, zooming and SetFullRange
 * redraw only through those signals. Hit tests always search the full list, not the thinned
 * series. SetFullRange must come before ResetZoom or ZoomAt can do anything, because both depend
 * on m_full.
 */
#include "trend_chart_view.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QValueAxis>
#include <QWheelEvent>
#include <QXYSeries>

#include <algorithm>
#include <cmath>

namespace {

// At most this many points per pixel column are drawn as they are.
constexpr int kPointsPerColumn = 4;

// Orders the marker lists by x so that Slice and Markers can binary-search them.
bool ByX(const QPointF& a, const QPointF& b) { return a.x() < b.x(); }

// The points of `sorted` (ascending x) inside [left, right] and one on either side, so that lines
// leave the plot towards their neighbours.
std::pair<qsizetype, qsizetype> Slice(const std::vector<double>& sortedX, double left,
                                      double right) {
  // Example: xs {1,3,5,7,9}, left 4, right 6 gives from = 2 and to = 3, widened to [1, 4): the
  // points 3, 5 and 7. With no point inside, e.g. [4, 4.5], only the two neighbours 3 and 5
  // remain, so the line still crosses the plot. An empty vector gives {0, 0}.
  auto from = std::lower_bound(sortedX.begin(), sortedX.end(), left);
  auto to = std::upper_bound(from, sortedX.end(), right);
  if (from != sortedX.begin()) --from;
  if (to != sortedX.end()) ++to;
  return {from - sortedX.begin(), to - sortedX.begin()};
}

// Copies the x values so that Slice can search a plain vector; `sorted` must already be ascending.
std::vector<double> Xs(const QList<QPointF>& sorted) {
  std::vector<double> xs(sorted.size());
  for (qsizetype i = 0; i < sorted.size(); ++i) xs[i] = sorted[i].x();
  return xs;
}

// The markers of `sorted` in the shown `range` on a plot of `size` pixels: all of them when they
// are few, else the first of each 2 x 2 pixel cell.
QList<QPointF> Markers(const QList<QPointF>& sorted, const QRectF& range, const QSizeF& size) {
  const std::vector<double> xs = Xs(sorted);
  const auto [from, to] = Slice(xs, range.left(), range.right());
  // Cells are 2 pixels wide here: a 400 by 300 plot gives 201 columns and 151 rows.
  const int columns = std::max(1, static_cast<int>(size.width() / 2) + 1);
  const int rows = std::max(1, static_cast<int>(size.height() / 2) + 1);
  // Few points: the slice is returned whole, with its out-of-range neighbours.
  if (to - from <= kPointsPerColumn * columns) return sorted.mid(from, to - from);
  std::vector<bool> taken(static_cast<size_t>(columns) * rows);
  QList<QPointF> kept;
  for (qsizetype i = from; i < to; ++i) {
    const QPointF& p = sorted[i];
    const double fx = (p.x() - range.left()) / range.width(), fy = (p.y() - range.top()) / range.height();
    // Leaves out the neighbours that Slice added and anything above or below the y range.
    if (fx < 0 || fx > 1 || fy < 0 || fy > 1) continue;
    // Row-major cell. The min calls keep fx or fy equal to 1 in the last cell. Example: fx 0.5, fy
    // 0.25 with 201 by 151 cells gives row 37, column 100, cell 37 * 201 + 100 = 7537.
    const size_t cell = static_cast<size_t>(std::min(rows - 1, static_cast<int>(fy * rows))) * columns +
                        std::min(columns - 1, static_cast<int>(fx * columns));
    // Points come in ascending x, so the first point in x order keeps each cell.
    if (taken[cell]) continue;
    taken[cell] = true;
    kept.append(p);
  }
  return kept;
}

}  // namespace

// The rubber band is a child of the viewport, so its geometry is in the same pixels as the mouse
// events.
TrendChartView::TrendChartView(QChart* chart, QDateTimeAxis* x, QValueAxis* y, QXYSeries* values,
                               QXYSeries* beyond2, QXYSeries* beyond3, QWidget* parent)
    : QChartView(chart, parent),
      m_x(x),
      m_y(y),
      m_series(values),
      m_beyond2(beyond2),
      m_beyond3(beyond3),
      m_band(new QRubberBand(QRubberBand::Rectangle, viewport())) {
  viewport()->setMouseTracking(true);  // hovering without a button pressed
  setDragMode(QGraphicsView::NoDrag);
  setRubberBand(QChartView::NoRubberBand);  // drawn here, so a click on a point never zooms
  // ShowRange relies on these signals to redraw; it never calls UpdateDrawn itself.
  connect(m_x, &QDateTimeAxis::rangeChanged, this, &TrendChartView::UpdateDrawn);
  connect(m_y, &QValueAxis::rangeChanged, this, &TrendChartView::UpdateDrawn);
  connect(chart, &QChart::plotAreaChanged, this, &TrendChartView::UpdateDrawn);
}

// m_byX orders indexes rather than copies, so the indexes in pointHovered and pointClicked stay
// those of `values`. stable_sort keeps the input order of points with equal x.
void TrendChartView::SetPoints(const QList<QPointF>& values, const QList<QPointF>& beyond2,
                               const QList<QPointF>& beyond3) {
  m_points = values;
  m_byX.resize(m_points.size());
  for (int i = 0; i < static_cast<int>(m_byX.size()); ++i) m_byX[i] = i;
  std::stable_sort(m_byX.begin(), m_byX.end(),
                   [this](int a, int b) { return m_points[a].x() < m_points[b].x(); });
  m_beyond2Points = beyond2;
  m_beyond3Points = beyond3;
  std::stable_sort(m_beyond2Points.begin(), m_beyond2Points.end(), ByX);
  std::stable_sort(m_beyond3Points.begin(), m_beyond3Points.end(), ByX);
  // The old hover index may not exist in the new points. It is dropped without emitting
  // pointHovered.
  m_hovered = -1;
  UpdateDrawn();
}

void TrendChartView::UpdateDrawn() {
  const QRectF range = ShownRange();
  const QSizeF size = chart()->plotArea().size();
  // A zero-width or NaN range, e.g. axes not yet set, leaves the series as they were.
  if (!(range.width() > 0) || !(range.height() > 0)) return;
  // One column per pixel here, unlike Markers' 2-pixel cells.
  const int columns = std::max(1, static_cast<int>(size.width()));

  std::vector<double> xs(m_byX.size());
  for (size_t i = 0; i < m_byX.size(); ++i) xs[i] = m_points[m_byX[i]].x();
  const auto [from, to] = Slice(xs, range.left(), range.right());
  QList<QPointF> line;
  if (to - from <= kPointsPerColumn * columns) {
    line.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) line.append(m_points[m_byX[i]]);
  } else {
    // Per pixel column the first, lowest, highest and last point, in x order. Points outside
    // the range fall into the columns at either end.
    qsizetype columnStart = from;
    while (columnStart < to) {
      // Fraction of the width times the columns, clamped so that the neighbours outside fall into
      // -1 or `columns`. Example: left 0, width 1000, 500 columns, x 3.1 gives 1.55, column 1.
      const int column = std::clamp(
          static_cast<int>((xs[columnStart] - range.left()) / range.width() * columns), -1, columns);
      qsizetype end = columnStart, low = columnStart, high = columnStart;
      while (end < to &&
             std::clamp(static_cast<int>((xs[end] - range.left()) / range.width() * columns), -1,
                        columns) == column) {
        const double y = m_points[m_byX[end]].y();
        if (y < m_points[m_byX[low]].y()) low = end;
        if (y > m_points[m_byX[high]].y()) high = end;
        ++end;
      }
      // Sorting the indexes puts the picks in x order. The check below drops repeats, so a column
      // holding a single point adds it once.
      qsizetype picks[] = {columnStart, low, high, end - 1};
      std::sort(std::begin(picks), std::end(picks));
      for (int k = 0; k < 4; ++k) {
        if (k == 0 || picks[k] != picks[k - 1]) line.append(m_points[m_byX[picks[k]]]);
      }
      columnStart = end;
    }
  }
  // Markers show only while the slice, neighbours included, has at most one point per pixel
  // column.
  m_series->setPointsVisible(to - from <= columns);
  m_series->replace(line);
  m_beyond2->replace(Markers(m_beyond2Points, range, size));
  m_beyond3->replace(Markers(m_beyond3Points, range, size));
}

void TrendChartView::SetFullRange(const QRectF& range) {
  m_full = range;
  ShowRange(range);
}

void TrendChartView::ResetZoom() { ShowRange(m_full); }

QRectF TrendChartView::ShownRange() const {
  // QDateTimeAxis ranges become milliseconds since the epoch as doubles, the same unit the points
  // use.
  const double left = static_cast<double>(m_x->min().toMSecsSinceEpoch());
  const double right = static_cast<double>(m_x->max().toMSecsSinceEpoch());
  return QRectF(QPointF(left, m_y->min()), QPointF(right, m_y->max()));
}

void TrendChartView::ShowRange(const QRectF& range) {
  // Rounds to whole milliseconds. Setting the axes fires rangeChanged, which redraws.
  m_x->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(range.left()))),
                QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(range.right()))));
  m_y->setRange(range.top(), range.bottom());
}

QPointF TrendChartView::ValueAt(const QPoint& at) const {
  // Viewport pixels to scene, to chart item, to values on the axes of m_series.
  return chart()->mapToValue(chart()->mapFromScene(mapToScene(at)), m_series);
}

QPointF TrendChartView::PositionOf(int index) const {
  if (index < 0 || index >= m_points.size()) return QPointF();
  // The inverse of ValueAt: value to chart item, to scene, to viewport pixels.
  const QPointF inChart = chart()->mapToPosition(m_points[index], m_series);
  return QPointF(mapFromScene(chart()->mapToScene(inChart)));
}

void TrendChartView::ZoomTo(const QRect& band) {
  const QPointF a = ValueAt(band.topLeft()), b = ValueAt(band.bottomRight());
  // min and max order the corners, since pixel y grows downwards while values grow upwards.
  const QRectF range(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                     QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
  // Below a second of time or a millionth of the full value range the axes cannot label it.
  if (range.width() < 1000 || range.height() < m_full.height() * 1e-6) return;
  ShowRange(range);
}

void TrendChartView::ZoomAt(const QPoint& at, double factor) {
  const QRectF shown = ShownRange();
  const QPointF v = ValueAt(at);
  // Keeps the value under the mouse at the same fraction of the range. Example: x shown [0, 100],
  // mouse at 40, factor 0.8 gives [40 - 32, 40 + 48] = [8, 88].
  QRectF range(QPointF(v.x() - (v.x() - shown.left()) * factor,
                       v.y() - (v.y() - shown.top()) * factor),
               QPointF(v.x() + (shown.right() - v.x()) * factor,
                       v.y() + (shown.bottom() - v.y()) * factor));
  if (range.width() < 1000 || range.height() < m_full.height() * 1e-6) return;
  // Zooming out stops at ten times the full ranges.
  if (range.width() > m_full.width() * 10 || range.height() > m_full.height() * 10) return;
  ShowRange(range);
}

int TrendChartView::PointAt(const QPoint& at) const {
  if (m_points.isEmpty() || !chart()->plotArea().contains(chart()->mapFromScene(mapToScene(at)))) {
    return -1;
  }
  // The x values of kHitRadius pixels to either side; min and max below order them whichever way
  // the axis runs.
  const double left = ValueAt(at - QPoint(kHitRadius, 0)).x();
  const double right = ValueAt(at + QPoint(kHitRadius, 0)).x();
  auto it = std::lower_bound(m_byX.begin(), m_byX.end(), std::min(left, right),
                             [this](int i, double x) { return m_points[i].x() < x; });
  int best = -1;
  // Starts just above 36 so that a squared distance of up to 6 * 6 pixels hits. The strict
  // comparison keeps the first of equally near points in x order.
  double bestDistance = kHitRadius * kHitRadius + 0.5;
  for (; it != m_byX.end() && m_points[*it].x() <= std::max(left, right); ++it) {
    // Every point in the x window is measured, drawn or thinned away alike.
    const QPointF d = PositionOf(*it) - QPointF(at);
    const double distance = d.x() * d.x() + d.y() * d.y();
    if (distance < bestDistance) {
      bestDistance = distance;
      best = *it;
    }
  }
  return best;
}

void TrendChartView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QChartView::mousePressEvent(event);
    return;
  }
  // The point under the press is kept so that the release can tell a click on that same point.
  m_pressed = true;
  m_pressAt = event->position().toPoint();
  m_pressedPoint = PointAt(m_pressAt);
  m_band->setGeometry(QRect(m_pressAt, QSize()));
  event->accept();
}

void TrendChartView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (m_pressed) {
    const QRect band = QRect(m_pressAt, at).normalized();
    m_band->setGeometry(band);
    // The band shows once either side reaches kMinBand, but zooming on release needs both sides.
    m_band->setVisible(band.width() >= kMinBand || band.height() >= kMinBand);
    event->accept();
    return;
  }
  // Hover is only followed while no button drag is running, and is reported only when it changes.
  const int point = PointAt(at);
  if (point != m_hovered) {
    m_hovered = point;
    emit pointHovered(point, event->globalPosition().toPoint());
  }
  QChartView::mouseMoveEvent(event);
}

void TrendChartView::mouseReleaseEvent(QMouseEvent* event) {
  // A release without a left press seen here goes to the base class.
  if (event->button() != Qt::LeftButton || !m_pressed) {
    QChartView::mouseReleaseEvent(event);
    return;
  }
  m_pressed = false;
  m_band->hide();
  const QPoint at = event->position().toPoint();
  const QRect band = QRect(m_pressAt, at).normalized();
  if (band.width() >= kMinBand && band.height() >= kMinBand) {
    ZoomTo(band);
  } else if ((at - m_pressAt).manhattanLength() < kMinBand && m_pressedPoint >= 0 &&
             PointAt(at) == m_pressedPoint) {
    emit pointClicked(m_pressedPoint);
  }
  event->accept();
}

void TrendChartView::wheelEvent(QWheelEvent* event) {
  // Wheel deltas with no vertical part, e.g. horizontal scrolling, are ignored so that they reach
  // the parent.
  const int steps = event->angleDelta().y();
  if (steps == 0) {
    event->ignore();
    return;
  }
  // One notch (120) forward gives factor 0.8, zooming in; one notch back gives 1.25, zooming out.
  ZoomAt(event->position().toPoint(), std::pow(1.25, -steps / 120.0));
  event->accept();
}

void TrendChartView::leaveEvent(QEvent* event) {
  if (m_hovered != -1) {
    m_hovered = -1;
    // Reports leaving the point once, with no screen position.
    emit pointHovered(-1, QPoint());
  }
  QChartView::leaveEvent(event);
}

bool TrendChartView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    if (m_hovered >= 0) emit pointHovered(m_hovered, static_cast<QHelpEvent*>(event)->globalPos());
    // Every tooltip request is consumed, even with no point hovered.
    return true;
  }
  return QChartView::viewportEvent(event);
}
