// The trend chart window on the offscreen platform: what it draws for a control run, choosing
// the item and the baseline, hovering and clicking points, zooming, saving PNG and SVG, printing.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QValueAxis>
#include <QXmlStreamReader>

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "test_records.h"
#include "trend/trend_chart_view.h"
#include "trend/trend_texts.h"
#include "trend/trend_window.h"

using vorlix::testing::MakeRecord;

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "trend-window-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

TrendWindow::Listed Row(int row, const char* item, const char* sample, const char* value,
                        const char* time, const char* unit = "mmol/L") {
  TrendWindow::Listed listed{row, MakeRecord(item, sample, value, unit, time)};
  listed.record.ID = 500 + row;
  return listed;
}

// GLU: ten January days alternating 99 and 101, then 103 and 104 in February (beyond 2 and 3 SD
// of the January baseline), a value that is not a number and a time that is not a date; one TC.
std::vector<TrendWindow::Listed> ControlRun() {
  std::vector<TrendWindow::Listed> rows;
  char time[32], sample[16];
  for (int day = 1; day <= 10; ++day) {
    snprintf(time, sizeof(time), "2026/01/%02d 09:00:00", day);
    snprintf(sample, sizeof(sample), "QC%02d", day);
    rows.push_back(Row(static_cast<int>(rows.size()), "GLU", sample, day % 2 ? "99" : "101", time));
  }
  rows.push_back(Row(10, "TC", "T1", "4.2", "2026/01/05 10:00:00"));
  rows.push_back(Row(11, "GLU", "QC11", "103", "2026/02/01 09:00:00"));
  rows.push_back(Row(12, "GLU", "QC12", "104", "2026/02/02 09:00:00"));
  rows.push_back(Row(13, "GLU", "QC13", "high", "2026/02/03 09:00:00"));
  rows.push_back(Row(14, "GLU", "QC14", "100", "02/04/2026 09:00"));
  return rows;
}

trend::Period January() {
  return {*trend::ParseTime("2026/01/01 00:00:00"), *trend::ParseTime("2026/01/31 23:59:59")};
}

struct TrendWindowTest : ::testing::Test {
  void SetUp() override {
    App();
    window = std::make_unique<TrendWindow>();
    window->resize(1100, 640);
    window->show();
    window->SetRecords(ControlRun(), "GLU");
    window->SetBaseline(January());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  QPushButton* Button(const char* text) {
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
      if (button->text() == QString(text)) return button;
    }
    ADD_FAILURE() << text;
    return nullptr;
  }
  QStringList Rules() const {
    QStringList rules;
    for (int i = 0; i < window->RuleList()->count(); ++i) rules << window->RuleList()->item(i)->text();
    return rules;
  }
  QPoint At(int index) const { return window->ChartView()->PositionOf(index).toPoint(); }

  std::unique_ptr<TrendWindow> window;
};

TEST_F(TrendWindowTest, DrawsPointsLimitsRulesAndCounts) {
  EXPECT_EQ(window->ValueSeries()->count(), 12);
  ASSERT_EQ(window->Beyond2Series()->count(), 1);
  ASSERT_EQ(window->Beyond3Series()->count(), 1);
  EXPECT_EQ(window->Beyond2Series()->at(0).y(), 103);
  EXPECT_EQ(window->Beyond3Series()->at(0).y(), 104);
  // The x values are the local times the records were taken.
  EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(window->ValueSeries()->at(0).x()),
            QDateTime(QDate(2026, 1, 1), QTime(9, 0)));

  const double sd = std::sqrt(10.0 / 9);
  for (int k = 0; k <= 3; ++k) {
    for (bool upper : {true, false}) {
      QLineSeries* line = window->LimitSeries(k, upper);
      ASSERT_EQ(line->count(), 2) << k;
      EXPECT_NEAR(line->at(0).y(), 100 + (upper ? k : -k) * sd, 1e-9) << k;
      EXPECT_TRUE(line->isVisible());
    }
  }
  QStringList legend;
  for (QLegendMarker* marker : window->Chart()->legend()->markers()) {
    if (marker->isVisible()) legend << marker->label();
  }
  EXPECT_EQ(legend, (QStringList{"Mean", "\u00b11 SD", "\u00b12 SD", "\u00b13 SD", "Values",
                                 "Beyond 2 SD", "Beyond 3 SD"}));

  auto* y = qobject_cast<QValueAxis*>(window->Chart()->axes(Qt::Vertical).front());
  EXPECT_EQ(y->titleText(), "GLU (mmol/L)");
  EXPECT_LE(y->min(), 100 - 3 * sd);
  EXPECT_GE(y->max(), 104);
  EXPECT_TRUE(window->Chart()->title().contains("baseline period 2026/01/01 - 2026/01/31"));
  EXPECT_EQ(Rules(), (QStringList{
                         "1-2s  sample QC11  2026/02/01 09:00:00",
                         "1-2s  sample QC12  2026/02/02 09:00:00",
                         "1-3s  sample QC12  2026/02/02 09:00:00",
                         "2-2s  samples QC11 to QC12  2026/02/01 09:00:00 to 2026/02/02 09:00:00 "
                         "(2 values)",
                     }));
  EXPECT_EQ(window->Counts()->text(),
            "12 values plotted, 1 beyond 2 SD, 1 beyond 3 SD. Left out: 1 values that are not "
            "numbers, 1 times that are not dates.");
}

TEST_F(TrendWindowTest, ItemBoxAndBaselineRedrawTheChart) {
  QComboBox* items = window->ItemBox();
  ASSERT_EQ(items->count(), 2);
  EXPECT_EQ(items->itemText(0), "GLU");
  EXPECT_EQ(items->itemText(1), "TC");
  QTest::keyClick(items, Qt::Key_Down);  // activates TC
  EXPECT_EQ(window->Model().Item(), "TC");
  EXPECT_EQ(window->ValueSeries()->count(), 1);
  // One value gives no limits: lines and their legend entries are hidden, the list says why.
  EXPECT_FALSE(window->LimitSeries(0, true)->isVisible());
  for (QLegendMarker* marker : window->Chart()->legend()->markers(window->LimitSeries(2, true))) {
    EXPECT_FALSE(marker->isVisible());
  }
  EXPECT_EQ(Rules(), QStringList{trend_texts::kNoLimits});
  EXPECT_EQ(window->windowTitle(), "Trend - TC");

  // Back to GLU, and the baseline switched off by its check box: all twelve values give the
  // limits, and only 104 is still beyond 2 SD.
  QTest::keyClick(items, Qt::Key_Up);
  window->BaselineBox()->click();
  EXPECT_FALSE(window->Model().Baseline().has_value());
  EXPECT_EQ(window->Model().Stats().count, 12u);
  EXPECT_EQ(window->Beyond2Series()->count(), 1);
  EXPECT_EQ(window->Beyond3Series()->count(), 0);
  EXPECT_EQ(Rules(), QStringList{"1-2s  sample QC12  2026/02/02 09:00:00"});
}

TEST_F(TrendWindowTest, HoverShowsAPointAndClickingItEmitsItsRow) {
  QSignalSpy clicked(window.get(), &TrendWindow::pointClicked);
  QSignalSpy hovered(window->ChartView(), &TrendChartView::pointHovered);
  QWidget* viewport = window->ChartView()->viewport();

  // Point 10 is the record in list row 11 (the TC record sits between in the list).
  QTest::mouseMove(viewport, At(10));
  ASSERT_FALSE(hovered.isEmpty());
  EXPECT_EQ(hovered.last().at(0).toInt(), 10);
  EXPECT_EQ(window->HoverText(10), "Sample index: QC11\nValue: 103 mmol/L\nTime: 2026/02/01 09:00:00");
  // The tooltip request that comes when the mouse rests keeps the point's text up.
  QHelpEvent rest(QEvent::ToolTip, At(10), viewport->mapToGlobal(At(10)));
  QApplication::sendEvent(viewport, &rest);
  QTest::qWait(500);  // a tooltip told to hide goes after 300 ms
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), window->HoverText(10));

  QTest::mouseClick(viewport, Qt::LeftButton, {}, At(10));
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_EQ(clicked[0].at(0).toInt(), 11);
  EXPECT_EQ(clicked[0].at(1).toInt(), 511);

  // A click beside every point, and a click on a point of the rule list's entry.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, At(10) + QPoint(0, 40));
  EXPECT_EQ(clicked.count(), 1);
  QListWidget* rules = window->RuleList();
  QTest::mouseClick(rules->viewport(), Qt::LeftButton, {},
                    rules->visualItemRect(rules->item(2)).center());  // 1-3s, QC12
  ASSERT_EQ(clicked.count(), 2);
  EXPECT_EQ(clicked[1].at(0).toInt(), 12);
}

TEST_F(TrendWindowTest, RubberBandAndWheelZoomAndResetRestores) {
  TrendChartView* view = window->ChartView();
  QSignalSpy clicked(window.get(), &TrendWindow::pointClicked);
  const QRectF full = view->ShownRange();
  const QList<QPointF> points = window->ValueSeries()->points();  // all twelve

  // A drag starting on a point zooms into the band and is not a click.
  const QPoint from = At(2) + QPoint(-8, 30), to = At(5) + QPoint(8, -30);
  QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
  QTest::mouseMove(view->viewport(), (from + to) / 2);
  QTest::mouseMove(view->viewport(), to);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
  EXPECT_EQ(clicked.count(), 0);
  const QRectF band = view->ShownRange();
  EXPECT_LT(band.width(), full.width() / 3);
  EXPECT_LT(band.left(), points[2].x());
  EXPECT_GT(band.right(), points[5].x());
  EXPECT_TRUE(band.top() < 99 && band.bottom() > 101);  // bottom() is the highest value
  EXPECT_LT(band.height(), full.height() / 2);
  // The zoomed view still hits the points where they are now drawn.
  EXPECT_EQ(view->PointAt(At(3)), 3);

  Button(trend_texts::kResetZoom)->click();
  EXPECT_EQ(view->ShownRange(), full);

  // Wheel forward zooms in around the mouse, back zooms out again.
  const QPoint at = At(6);
  const QPointF before = points[6];
  QWheelEvent in(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view->viewport(), &in);
  const QRectF zoomed = view->ShownRange();
  EXPECT_NEAR(zoomed.width(), full.width() / 1.5625, full.width() * 1e-6);
  EXPECT_NEAR((before.x() - zoomed.left()) / zoomed.width(),
              (before.x() - full.left()) / full.width(), 0.01);
  EXPECT_EQ(view->PointAt(at), 6);
  QWheelEvent out(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -240),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view->viewport(), &out);
  EXPECT_NEAR(view->ShownRange().width(), full.width(), full.width() * 1e-6);
}

TEST(TrendWindowMany, ManyPointsAreThinnedToWhatThePlotShowsAndAllShowWhenZoomedIn) {
  App();
  // 20,000 values, one a minute, a sawtooth between 90 and 110 with one low and one high value in
  // the middle of the run.
  std::vector<TrendWindow::Listed> rows;
  char time[32], value[16], sample[16];
  for (int i = 0; i < 20000; ++i) {
    snprintf(time, sizeof(time), "2026/03/%02d %02d:%02d:00", 1 + i / 1440, i / 60 % 24, i % 60);
    snprintf(value, sizeof(value), "%d", i == 9000 ? 40 : i == 9001 ? 160 : 90 + i % 21);
    snprintf(sample, sizeof(sample), "N%05d", i);
    rows.push_back(Row(i, "GLU", sample, value, time));
  }
  TrendWindow window;
  window.resize(1100, 640);
  window.show();
  window.SetRecords(std::move(rows), "GLU");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  const int columns = static_cast<int>(window.Chart()->plotArea().width());
  QLineSeries* values = window.ValueSeries();
  EXPECT_LE(values->count(), 4 * columns + 2);
  EXPECT_FALSE(values->pointsVisible());
  double low = 1e9, high = -1e9;
  for (const QPointF& p : values->points()) {
    low = std::min(low, p.y());
    high = std::max(high, p.y());
  }
  EXPECT_EQ(low, 40);  // the extremes are drawn
  EXPECT_EQ(high, 160);
  EXPECT_EQ(window.Beyond3Series()->count(), 2);

  // The hover still finds the single point at the low value.
  TrendChartView* view = window.ChartView();
  const QPoint lowAt = view->PositionOf(9000).toPoint();
  EXPECT_EQ(view->PointAt(lowAt), 9000);

  // Zoomed in to a hundredth around it: every point of that stretch is drawn, with markers.
  view->ZoomAt(lowAt, 0.01);
  const QRectF plot = window.Chart()->plotArea();
  int inside = 0;
  for (int i = 0; i < 20000; ++i) {
    const double x = view->PositionOf(i).x();
    inside += x > plot.left() + 1 && x < plot.right() - 1;
  }
  EXPECT_GT(inside, 20);
  EXPECT_GE(values->count(), inside);
  EXPECT_LE(values->count(), inside + 4);  // the edges, and a neighbour on either side
  EXPECT_TRUE(values->pointsVisible());
  EXPECT_EQ(view->PointAt(view->PositionOf(9000).toPoint()), 9000);
}

TEST_F(TrendWindowTest, SavesPngAndSvgThroughTheButtons) {
  QTemporaryDir dir;
  QStringList asked;
  QString answer;
  QStringList messages;
  window->SetDialogs({
      [&](QWidget*, const QString& caption, const QString&) {
        asked << caption;
        return answer;
      },
      [](QWidget*, QPrinter*) { return false; },
      [&](QWidget*, const QString& text) { messages << text; },
  });

  answer = dir.filePath("chart");  // the suffix is added
  Button(trend_texts::kSavePng)->click();
  QImage png(dir.filePath("chart.png"));
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.size(), window->ChartView()->size() * window->devicePixelRatio());
  // The beyond-3-SD marker is drawn in its colour at the point's place.
  const QPoint marker = At(11) * window->devicePixelRatio();
  EXPECT_EQ(png.pixelColor(marker), QColor(214, 28, 28));

  answer = dir.filePath("chart.svg");
  Button(trend_texts::kSaveSvg)->click();
  QFile svg(dir.filePath("chart.svg"));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&svg);
  QStringList elements;
  QString title;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    elements << xml.name().toString();
    if (xml.name() == QLatin1String("title") && title.isEmpty()) title = xml.readElementText();
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  ASSERT_FALSE(elements.isEmpty());
  EXPECT_EQ(elements.front(), "svg");
  EXPECT_TRUE(title.startsWith("GLU: mean 100, SD 1.05409 of 10 values")) << title.toStdString();
  EXPECT_EQ(asked, (QStringList{trend_texts::kSavePngCaption, trend_texts::kSaveSvgCaption}));
  EXPECT_TRUE(messages.isEmpty());

  // A folder that does not exist: a message, no file.
  answer = dir.filePath("missing/chart.svg");
  Button(trend_texts::kSaveSvg)->click();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith("The chart could not be saved to\n" + answer));
  EXPECT_FALSE(QFile::exists(answer));

  // Cancelled: nothing happens.
  answer.clear();
  Button(trend_texts::kSavePng)->click();
  EXPECT_EQ(messages.size(), 1);
}

TEST_F(TrendWindowTest, PrintsThePageThePrintDialogChose) {
  QTemporaryDir dir;
  int asked = 0;
  window->SetDialogs({
      [](QWidget*, const QString&, const QString&) { return QString(); },
      [&](QWidget*, QPrinter* printer) {
        ++asked;
        EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Landscape);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(dir.filePath("chart.pdf"));
        return true;
      },
      [](QWidget*, const QString& text) { ADD_FAILURE() << text.toStdString(); },
  });
  Button(trend_texts::kPrint)->click();
  EXPECT_EQ(asked, 1);
  QFile pdf(dir.filePath("chart.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.read(5) == "%PDF-");
  EXPECT_GT(pdf.size(), 2000);
}

}  // namespace
