// The trend chart at lab scale: 100,000 values of one item opened in the chart window, laid out
// and painted (target: under a second), and one wheel step of zoom painted again. Baselines
// measured in the same run: a bare QPainter drawing the same 100,000 points as a line with
// markers on an image of the chart's size, and a plain Qt Charts line series given the same
// points without thinning.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>
#include <QWheelEvent>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "trend/trend_chart_view.h"
#include "trend/trend_window.h"

namespace {

constexpr int kPoints = 100000;
const QSize kWindowSize(1100, 640);

QApplication& App() {
  static int argc = 1;
  static char name[] = "trend_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  return *app;
}

// One record a minute from 2026/01/01 on, values spread around 5.5 (a fixed pseudo-random
// sequence, about 5 % beyond 2 SD), in list order.
const std::vector<TrendWindow::Listed>& Records() {
  static const std::vector<TrendWindow::Listed> records = [] {
    std::vector<TrendWindow::Listed> rows;
    rows.reserve(kPoints);
    uint32_t seed = 12345;
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    for (int i = 0; i < kPoints; ++i) {
      double sum = 0;  // sum of 4 uniforms: roughly normal
      for (int k = 0; k < 4; ++k) {
        seed = seed * 1664525u + 1013904223u;
        sum += (seed >> 8) / 16777216.0;
      }
      TrendWindow::Listed row{i, TestRecord{}};
      row.record.ID = i + 1;
      snprintf(row.record.Analyte, sizeof(row.record.Analyte), "GLU");
      snprintf(row.record.SampleNum, sizeof(row.record.SampleNum), "2026A%06d", i);
      snprintf(row.record.CheckData, sizeof(row.record.CheckData), "%.2f", 5.5 + (sum - 2) * 0.6);
      snprintf(row.record.Unit, sizeof(row.record.Unit), "mmol/L");
      snprintf(row.record.CheckTime, sizeof(row.record.CheckTime), "%s",
               start.addSecs(60LL * i).toString("yyyy/MM/dd HH:mm:ss").toStdString().c_str());
      rows.push_back(row);
    }
    return rows;
  }();
  return records;
}

// The points as the chart draws them: x in ms since the epoch, y the value.
QList<QPointF> Points() {
  QList<QPointF> points;
  for (const TrendWindow::Listed& row : Records()) {
    const QDateTime time = QDateTime::fromString(row.record.CheckTime, "yyyy/MM/dd HH:mm:ss");
    points.append(QPointF(static_cast<double>(time.toMSecsSinceEpoch()), atof(row.record.CheckData)));
  }
  return points;
}

// Records handed to a new chart window, shown, laid out and painted.
void BM_TrendWindowOpen100k(benchmark::State& state) {
  App();
  Records();
  for (auto _ : state) {
    TrendWindow window;
    window.resize(kWindowSize);
    window.SetRecords(Records(), "GLU");
    window.show();
    QCoreApplication::processEvents();
    const QImage image = window.grab().toImage();
    benchmark::DoNotOptimize(image.constBits());
    if (window.Model().Points().size() != kPoints) state.SkipWithError("points missing");
  }
}

// One wheel step into the middle of the open chart, painted.
void BM_TrendWheelZoom100k(benchmark::State& state) {
  App();
  TrendWindow window;
  window.resize(kWindowSize);
  window.SetRecords(Records(), "GLU");
  window.show();
  QCoreApplication::processEvents();
  TrendChartView* view = window.ChartView();
  const QPoint at = view->viewport()->rect().center();
  int step = 120;
  for (auto _ : state) {
    QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, step),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    step = -step;  // in and out again, so the range stays the same over the run
    benchmark::DoNotOptimize(view->grab().toImage().constBits());
  }
}

// Baseline: a bare QPainter draws the same points as a line with 4-pixel markers.
void BM_PlainPainter100kBaseline(benchmark::State& state) {
  App();
  const QList<QPointF> points = Points();
  double left = points.front().x(), right = points.back().x(), low = 1e9, high = -1e9;
  for (const QPointF& p : points) {
    low = std::min(low, p.y());
    high = std::max(high, p.y());
  }
  for (auto _ : state) {
    QImage image(kWindowSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QPolygonF line;
    line.reserve(points.size());
    for (const QPointF& p : points) {
      line << QPointF(60 + (p.x() - left) / (right - left) * (kWindowSize.width() - 400),
                      40 + (high - p.y()) / (high - low) * (kWindowSize.height() - 160));
    }
    painter.setPen(QPen(QColor(31, 94, 180), 1));
    painter.drawPolyline(line);
    painter.setBrush(QColor(31, 94, 180));
    for (const QPointF& p : line) painter.drawEllipse(p, 2, 2);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

// Baseline: a plain Qt Charts line series with markers, handed all points in one replace().
void BM_QtChartsAllPoints100kBaseline(benchmark::State& state) {
  App();
  const QList<QPointF> points = Points();
  for (auto _ : state) {
    auto* chart = new QChart;
    auto* series = new QLineSeries;
    series->setPointsVisible(true);
    series->setMarkerSize(4);
    chart->addSeries(series);
    auto* x = new QDateTimeAxis;
    auto* y = new QValueAxis;
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    x->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(points.front().x())),
                QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(points.back().x())));
    y->setRange(3, 8);
    QChartView view(chart);
    view.resize(kWindowSize);
    series->replace(points);
    view.show();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(view.grab().toImage().constBits());
  }
}

BENCHMARK(BM_TrendWindowOpen100k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_TrendWheelZoom100k)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_PlainPainter100kBaseline)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_QtChartsAllPoints100kBaseline)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

const bool registered =
    (vorlix::bench::ReportRatio("100,000-point trend chart opened and painted, against a bare "
                                "painter drawing the points (target < 1 s)",
                                "BM_TrendWindowOpen100k", "BM_PlainPainter100kBaseline"),
     vorlix::bench::ReportRatio("100,000-point trend chart opened and painted, against plain Qt "
                                "Charts with every point",
                                "BM_TrendWindowOpen100k", "BM_QtChartsAllPoints100kBaseline"),
     vorlix::bench::ReportRatio("one wheel zoom step of the 100,000-point chart, against a bare "
                                "painter drawing the points",
                                "BM_TrendWheelZoom100k", "BM_PlainPainter100kBaseline"),
     true);

}  // namespace
