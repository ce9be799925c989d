/*
 * Builds the trend chart window around a trend::TrendModel: a QChart with the value series, two
 * marker-only series for points beyond 2 and 3 SD, and seven limit lines, with controls above it,
 * the rule list beside it and the counts below. SetRecords copies the records and points m_sources
 * into that copy; LoadItem loads the chosen item into the model, while baseline edits go to the
 * model's SetBaseline. Each of these paths ends in Redraw, which rebuilds series, axis ranges,
 * titles, rule list and counts from the model alone. The file dialog, print dialog and message box
 * are stored as functions that SetDialogs can replace.
 */
#include "trend/trend_window.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSvgGenerator>
#include <QTimeZone>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

#include "trend/trend_chart_view.h"
#include "trend/trend_texts.h"

namespace {

namespace t = trend_texts;

// These colours are shared: the 2 and 3 SD limit lines reuse the beyond-2 and beyond-3 colours,
// and the rule list and the toolbar picture use them too.
const QColor kValueColour(31, 94, 180);
const QColor kBeyond2Colour(240, 140, 0);
const QColor kBeyond3Colour(214, 28, 28);
const QColor kMeanColour(0, 130, 60);
const QColor kSd1Colour(130, 130, 130);

constexpr int64_t kSecondsPerDay = 86400;
// Adding this to a day count since 1970/01/01 gives the QDate's Julian day.
constexpr int64_t kJulianDayOfEpoch = 2440588;  // 1970/01/01

// Wall-clock seconds (as the model counts them) to the milliseconds since the epoch at which the
// local clock showed that time, which is what QDateTimeAxis draws. The local offset is looked up
// once per day; only on a day whose offset changes is each time converted on its own.
class LocalClock {
 public:
  // Floors the day: for seconds = -1, truncation gives day 0 with remainder -1, so day becomes -1
  // (1969/12/31). m_day starts at INT64_MIN, so the first call always looks the offset up.
  qint64 ToChart(int64_t seconds) {
    int64_t day = seconds / kSecondsPerDay;
    if (seconds % kSecondsPerDay < 0) --day;
    if (day != m_day) {
      m_day = day;
      const QDate date = QDate::fromJulianDay(day + kJulianDayOfEpoch);
      // QDateTime built from a date and time alone is local time, so offsetFromUtc is the local
      // offset at that moment; comparing start and end of day detects a day on which the offset
      // changes.
      const int start = QDateTime(date, QTime(0, 0)).offsetFromUtc();
      const int end = QDateTime(date, QTime(23, 59, 59)).offsetFromUtc();
      m_steady = start == end;
      m_offset = start;
    }
    // Example: local 12:00:00 with offset +3600 gives (43200 - 3600) * 1000 = 39,600,000 ms into
    // the day's UTC count.
    if (m_steady) return (seconds - m_offset) * 1000;
    // rest is below 86400, so rest * 1000 stays under 86,400,000 and fits the int that
    // fromMSecsSinceStartOfDay takes.
    const int64_t rest = seconds - day * kSecondsPerDay;
    return QDateTime(QDate::fromJulianDay(day + kJulianDayOfEpoch),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(rest * 1000)))
        .toMSecsSinceEpoch();
  }

 private:
  int64_t m_day = INT64_MIN;
  int m_offset = 0;
  bool m_steady = true;
};

// Six significant digits: 12.34567 shows as "12.3457"; very large or small values switch to
// exponent form.
QString Number(double value) { return QString::number(value, 'g', 6); }

// Record texts are bytes in the process code page.
QString FromStd(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

QString TimeText(const trend::Point& point) {
  return QString::fromStdString(trend::FormatTime(point.time));
}

// Goes through FormatTime's text so the date is the same wall-clock day the model counts, with no
// time zone involved; the first ten characters are "yyyy/MM/dd".
QDate DateOf(int64_t seconds) {
  return QDate::fromString(QString::fromStdString(trend::FormatTime(seconds)).left(10),
                           "yyyy/MM/dd");
}

// Parses with the model's own ParseTime so the period ends count time exactly as the points do;
// 23:59:59 makes the end date cover its whole day, as a Period includes both ends. Text ParseTime
// rejects (an invalid date's empty text, for one) gives 0.
int64_t SecondsOf(const QDate& date, bool endOfDay) {
  const std::string text =
      date.toString("yyyy/MM/dd").toStdString() + (endOfDay ? " 23:59:59" : " 00:00:00");
  return trend::ParseTime(text).value_or(0);
}

// The returned series has no owner until it is added to the chart.
QLineSeries* LimitLine(const QString& name, const QColor& colour, Qt::PenStyle style) {
  auto* series = new QLineSeries;
  series->setName(name);
  QPen pen(colour, 1.5, style);
  series->setPen(pen);
  return series;
}

// A series that draws only markers: no line between its points.
QLineSeries* MarkerSeries(const QString& name, const QColor& colour, qreal size) {
  auto* series = new QLineSeries;
  series->setName(name);
  QPen pen(colour);
  // No pen means no line between the points; the brush fills the visible markers.
  pen.setStyle(Qt::NoPen);
  series->setPen(pen);
  series->setBrush(colour);
  series->setPointsVisible(true);
  series->setMarkerSize(size);
  return series;
}

}  // namespace

// The default dialogs are set first; CreateChart must run before CreateControls, which lays out
// m_view and connects to its signals.
TrendWindow::TrendWindow(QWidget* parent) : QWidget(parent) {
  setWindowFlag(Qt::Window);
  m_dialogs.saveFile = [](QWidget* parent, const QString& caption, const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, QString(), filter);
  };
  m_dialogs.print = [](QWidget* parent, QPrinter* printer) {
    QPrintDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
  };
  m_dialogs.message = [](QWidget* parent, const QString& text) {
    // The box takes its title from parent, so parent must not be null; the window always passes
    // itself.
    QMessageBox::warning(parent, parent->windowTitle(), text);
  };
  CreateChart();
  CreateControls();
  resize(1100, 640);
}

TrendWindow::~TrendWindow() = default;

void TrendWindow::showEvent(QShowEvent* event) {
  // m_placed makes the fitting happen once; without a screen it is tried again at the next show.
  if (!m_placed && screen() != nullptr) {
    m_placed = true;
    // A tenth of the screen is left for the window manager's frame.
    const QRect available = screen()->availableGeometry();
    // The 1100x640 size is kept unless the screen is small: a 1024x600 available area bounds it to
    // 922x540.
    resize(size().boundedTo(available.size() * 0.9));
    move(available.center() - QPoint(width() / 2, height() / 2));
  }
  QWidget::showEvent(event);
}

void TrendWindow::CreateChart() {
  m_chart = new QChart;
  m_chart->setAnimationOptions(QChart::NoAnimation);
  m_chart->legend()->setAlignment(Qt::AlignBottom);

  m_values = new QLineSeries;
  m_values->setName(tr(t::kValues));
  m_values->setPen(QPen(kValueColour, 1));
  m_values->setPointsVisible(true);
  m_values->setMarkerSize(4);
  m_beyond2 = MarkerSeries(tr(t::kBeyond2), kBeyond2Colour, 7);
  m_beyond3 = MarkerSeries(tr(t::kBeyond3), kBeyond3Colour, 8);

  // m_limits holds the mean at 0, the +k SD line at 2k-1 and the -k SD line at 2k; both lines of a
  // pair share name, colour and style.
  m_limits[0] = LimitLine(tr(t::kMean), kMeanColour, Qt::SolidLine);
  const char* names[] = {t::kSd1, t::kSd2, t::kSd3};
  const QColor colours[] = {kSd1Colour, kBeyond2Colour, kBeyond3Colour};
  const Qt::PenStyle styles[] = {Qt::DotLine, Qt::DashLine, Qt::DashLine};
  for (int k = 1; k <= 3; ++k) {
    m_limits[2 * k - 1] = LimitLine(tr(names[k - 1]), colours[k - 1], styles[k - 1]);
    m_limits[2 * k] = LimitLine(tr(names[k - 1]), colours[k - 1], styles[k - 1]);
  }

  m_axisX = new QDateTimeAxis;
  m_axisX->setTitleText(tr(t::kTimeAxis));
  m_axisX->setTickCount(7);
  m_axisY = new QValueAxis;
  m_axisY->setTickCount(9);
  m_chart->addAxis(m_axisX, Qt::AlignBottom);
  m_chart->addAxis(m_axisY, Qt::AlignLeft);
  for (QLineSeries* limit : m_limits) m_chart->addSeries(limit);
  for (QLineSeries* series : {m_values, m_beyond2, m_beyond3}) m_chart->addSeries(series);
  // Every series, limit lines included, is attached to the same two axes, so limits and points
  // share one scale.
  for (QAbstractSeries* series : m_chart->series()) {
    series->attachAxis(m_axisX);
    series->attachAxis(m_axisY);
  }
  // One legend entry per pair of SD lines; markers drawn as dots for the point series.
  for (int i = 2; i <= 6; i += 2) {
    // Indexes 2, 4 and 6 are the lower lines; their legend entries stay hidden because Redraw only
    // ever toggles the mean's and the upper lines' markers.
    for (QLegendMarker* marker : m_chart->legend()->markers(m_limits[i])) marker->setVisible(false);
  }
  for (QLineSeries* series : {m_values, m_beyond2, m_beyond3}) {
    for (QLegendMarker* marker : m_chart->legend()->markers(series)) {
      marker->setShape(QLegend::MarkerShapeCircle);
    }
  }
  m_view = new TrendChartView(m_chart, m_axisX, m_axisY, m_values, m_beyond2, m_beyond3, this);
  m_view->setRenderHint(QPainter::Antialiasing, false);
}

void TrendWindow::CreateControls() {
  m_itemBox = new QComboBox;
  m_itemBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  m_baselineBox = new QCheckBox(tr(t::kBaseline));
  m_baselineFrom = new QDateEdit;
  m_baselineTo = new QDateEdit;
  // The date edits stay disabled until the baseline box is checked; OnBaselineEdited enables them.
  for (QDateEdit* edit : {m_baselineFrom, m_baselineTo}) {
    edit->setDisplayFormat("yyyy/MM/dd");
    edit->setCalendarPopup(true);
    edit->setEnabled(false);
  }
  auto* resetButton = new QPushButton(tr(t::kResetZoom));
  auto* pngButton = new QPushButton(tr(t::kSavePng));
  auto* svgButton = new QPushButton(tr(t::kSaveSvg));
  auto* printButton = new QPushButton(tr(t::kPrint));

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(tr(t::kItem)));
  top->addWidget(m_itemBox);
  top->addSpacing(16);
  top->addWidget(m_baselineBox);
  top->addWidget(m_baselineFrom);
  top->addWidget(new QLabel(tr(t::kBaselineTo)));
  top->addWidget(m_baselineTo);
  top->addStretch(1);
  top->addWidget(resetButton);
  top->addWidget(pngButton);
  top->addWidget(svgButton);
  top->addWidget(printButton);

  m_rules = new QListWidget;
  m_rules->setMinimumWidth(300);
  m_rules->setUniformItemSizes(true);  // thousands of entries are not measured one by one
  auto* side = new QVBoxLayout;
  side->addWidget(new QLabel(tr(t::kRules)));
  side->addWidget(m_rules);
  auto* middle = new QHBoxLayout;
  middle->addWidget(m_view, 1);
  middle->addLayout(side);

  m_counts = new QLabel;
  m_counts->setWordWrap(true);
  m_counts->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addLayout(middle, 1);
  main->addWidget(m_counts);

  // Each entry's data is the item name's bytes, so the name goes back to the model unchanged
  // whatever the local decoding shows. activated fires only on the user's choice, not on
  // LoadItem's setCurrentIndex.
  connect(m_itemBox, &QComboBox::activated, this,
          [this](int index) { LoadItem(m_itemBox->itemData(index).toByteArray().toStdString()); });
  // Every toggle and date change re-evaluates at once; LoadItem and SetBaseline block these
  // signals while they set the widgets themselves.
  connect(m_baselineBox, &QCheckBox::toggled, this, &TrendWindow::OnBaselineEdited);
  connect(m_baselineFrom, &QDateEdit::dateChanged, this, &TrendWindow::OnBaselineEdited);
  connect(m_baselineTo, &QDateEdit::dateChanged, this, &TrendWindow::OnBaselineEdited);
  connect(resetButton, &QPushButton::clicked, m_view, &TrendChartView::ResetZoom);
  connect(pngButton, &QPushButton::clicked, this, [this] { OnSave(false); });
  connect(svgButton, &QPushButton::clicked, this, [this] { OnSave(true); });
  connect(printButton, &QPushButton::clicked, this, &TrendWindow::OnPrint);
  connect(m_rules, &QListWidget::itemClicked, this, &TrendWindow::OnRuleChosen);
  // The view reports a negative index when the cursor leaves the points.
  connect(m_view, &TrendChartView::pointHovered, this, [this](int index, const QPoint& global) {
    if (index < 0) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(global, HoverText(index), m_view);
    }
  });
  connect(m_view, &TrendChartView::pointClicked, this, [this](int index) {
    const trend::Point& point = m_model.Points()[index];
    emit pointClicked(point.row, point.recordId);
  });
}

// Example: k = 2 gives index 3 for the upper line and 4 for the lower one.
QLineSeries* TrendWindow::LimitSeries(int k, bool upper) const {
  if (k == 0) return m_limits[0];
  return m_limits[2 * k - (upper ? 1 : 0)];
}

// Only non-empty functions replace the current ones, so a partly filled Dialogs keeps the other
// defaults.
void TrendWindow::SetDialogs(Dialogs dialogs) {
  if (dialogs.saveFile) m_dialogs.saveFile = std::move(dialogs.saveFile);
  if (dialogs.print) m_dialogs.print = std::move(dialogs.print);
  if (dialogs.message) m_dialogs.message = std::move(dialogs.message);
}

// Draws a fixed sketch, independent of any model: the plot takes the middle 56% of the width, 4
// pixels from the top and 19 from the bottom, leaving 17 rows for the caption.
QPixmap TrendWindow::ToolbarImage(const QSize& size, const QString& caption) {
  QImage image(size, QImage::Format_RGB888);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // The chart fills the picture above a 17-pixel caption line.
  const QRectF chart(size.width() * 0.22, 4, size.width() * 0.56, size.height() - 23);
  p.setPen(QPen(QColor(0x33, 0x3d, 0x4a), 1.5));
  p.drawLine(chart.topLeft(), chart.bottomLeft());
  p.drawLine(chart.bottomLeft(), chart.bottomRight());
  const double mid = chart.center().y(), step = chart.height() / 6;
  p.setPen(QPen(kMeanColour, 1.2));
  p.drawLine(QPointF(chart.left(), mid), QPointF(chart.right(), mid));
  p.setPen(QPen(kBeyond3Colour, 1, Qt::DashLine));
  // The dashed lines sit 2.4 steps from the mean line, where step is a sixth of the plot height.
  for (double y : {mid - 2.4 * step, mid + 2.4 * step}) {
    p.drawLine(QPointF(chart.left(), y), QPointF(chart.right(), y));
  }
  // Offsets in steps; point 7 at -2.9 lies above the upper dashed line and is drawn larger in the
  // 3 SD colour.
  const double ys[] = {0.3, -0.8, 0.6, -0.2, 1.1, -0.5, 0.4, -2.9, 0.2};
  QPolygonF line;
  for (int i = 0; i < 9; ++i) {
    // Spreads the nine points from 4 pixels inside the left axis to 4 pixels inside the right
    // edge.
    line << QPointF(chart.left() + 4 + i * (chart.width() - 8) / 8, mid + ys[i] * step);
  }
  p.setPen(QPen(kValueColour, 1.5));
  p.drawPolyline(line);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 9; ++i) {
    p.setBrush(i == 7 ? kBeyond3Colour : kValueColour);
    p.drawEllipse(line[i], i == 7 ? 3.5 : 2.2, i == 7 ? 3.5 : 2.2);
  }
  QFont font("DejaVu Sans");
  font.setPixelSize(11);
  p.setFont(font);
  p.setPen(QColor(0x33, 0x3d, 0x4a));
  p.drawText(QRect(0, size.height() - 17, size.width(), 16), Qt::AlignCenter, caption);
  p.end();
  return QPixmap::fromImage(image);
}

// The sources point into m_records, so they are rebuilt only after the move; m_records is not
// resized afterwards, which keeps those pointers valid.
void TrendWindow::SetRecords(std::vector<Listed> records, const std::string& item) {
  m_records = std::move(records);
  m_sources.clear();
  m_sources.reserve(m_records.size());
  for (const Listed& listed : m_records) m_sources.push_back({listed.row, &listed.record});
  const std::vector<std::string> items = trend::TrendModel::Items(m_sources);
  m_itemBox->clear();
  for (const std::string& name : items) m_itemBox->addItem(FromStd(name), QByteArray::fromStdString(name));
  const bool listed = std::find(items.begin(), items.end(), item) != items.end();
  // Falls back to the first listed item, or an empty name when the records have no items.
  LoadItem(listed ? item : items.empty() ? std::string() : items.front());
}

void TrendWindow::ShowItem(const std::string& item) { LoadItem(item); }

void TrendWindow::LoadItem(const std::string& item) {
  // findData gives -1 for a name not in the box, which leaves the box with no current item.
  m_itemBox->setCurrentIndex(m_itemBox->findData(QByteArray::fromStdString(item)));
  m_model.Load(m_sources, item);
  setWindowTitle(tr(t::kWindowTitle).arg(FromStd(item)));
  // The baseline dates start out as the span of the item's points.
  if (!m_baselineBox->isChecked() && !m_model.Points().empty()) {
    const QSignalBlocker blockFrom(m_baselineFrom), blockTo(m_baselineTo);
    m_baselineFrom->setDate(DateOf(m_model.Points().front().time));
    m_baselineTo->setDate(DateOf(m_model.Points().back().time));
  }
  Redraw();
}

void TrendWindow::SetBaseline(std::optional<trend::Period> baseline) {
  {
    // Blocked so OnBaselineEdited does not run: it would rebuild the period from whole dates, and
    // the model is to get the exact seconds of `baseline` instead.
    const QSignalBlocker blockBox(m_baselineBox), blockFrom(m_baselineFrom),
        blockTo(m_baselineTo);
    m_baselineBox->setChecked(baseline.has_value());
    m_baselineFrom->setEnabled(baseline.has_value());
    m_baselineTo->setEnabled(baseline.has_value());
    if (baseline) {
      m_baselineFrom->setDate(DateOf(baseline->from));
      m_baselineTo->setDate(DateOf(baseline->to));
    }
  }
  m_model.SetBaseline(baseline);
  Redraw();
}

// The dates carry whole days only: the period runs from the first date's 00:00:00 to the second
// date's 23:59:59.
void TrendWindow::OnBaselineEdited() {
  const bool on = m_baselineBox->isChecked();
  m_baselineFrom->setEnabled(on);
  m_baselineTo->setEnabled(on);
  std::optional<trend::Period> baseline;
  if (on) {
    baseline = trend::Period{SecondsOf(m_baselineFrom->date(), false),
                             SecondsOf(m_baselineTo->date(), true)};
  }
  m_model.SetBaseline(baseline);
  Redraw();
}

void TrendWindow::Redraw() {
  const std::vector<trend::Point>& points = m_model.Points();
  const trend::Statistics& stats = m_model.Stats();
  const bool limits = stats.Usable();

  // A fresh clock per redraw; as points are in time order, neighbours mostly share a day and the
  // offset is looked up about once per day.
  LocalClock clock;
  QList<QPointF> all, beyond2, beyond3;
  all.reserve(static_cast<qsizetype>(points.size()));
  // Infinite start values so the first point sets every extreme; with no points they stay
  // infinite.
  double left = INFINITY, right = -INFINITY, low = INFINITY, high = -INFINITY;
  for (const trend::Point& p : points) {
    const QPointF at(static_cast<double>(clock.ToChart(p.time)), p.value);
    all.append(at);
    if (p.beyond == 2) beyond2.append(at);
    if (p.beyond == 3) beyond3.append(at);
    left = std::min(left, at.x());
    right = std::max(right, at.x());
    low = std::min(low, p.value);
    high = std::max(high, p.value);
  }

  // Ranges: every point, the 3 SD lines, and a margin; a single time or value gets room around it.
  if (all.isEmpty()) left = right = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
  const double width = right - left;
  // Example: points spanning ten days (864,000,000 ms) get 25,920,000 ms (7.2 hours) added on each
  // side.
  const double xMargin = width > 0 ? width * 0.03 : 3600.0 * 1000;
  left -= xMargin;
  right += xMargin;
  if (limits) {
    low = std::min(low, m_model.Line(-3));
    high = std::max(high, m_model.Line(3));
  }
  // Still infinite only when there are no points; usable limits need values.
  if (!std::isfinite(low)) low = high = 0;
  const double height = high - low;
  // Example: a single value 50 gives height 0 and margin max(1, 5) = 5, so 45 to 55; a single 0
  // gets margin 1.
  const double yMargin = height > 0 ? height * 0.05 : std::max(1.0, std::fabs(high) * 0.1);
  low -= yMargin;
  high += yMargin;

  // The width before margins decides: two days or more shows dates only, less shows day and time.
  m_axisX->setFormat(width >= 2.0 * kSecondsPerDay * 1000 ? "yyyy/MM/dd" : "MM/dd HH:mm");
  std::string units;
  for (const std::string& unit : m_model.Units()) units += (units.empty() ? "" : ", ") + unit;
  const QString item = FromStd(m_model.Item());
  m_axisY->setTitleText(units.empty() ? tr(t::kValueAxisNoUnit).arg(item)
                                      : tr(t::kValueAxis).arg(item, FromStd(units)));
  m_view->SetFullRange(QRectF(QPointF(left, low), QPointF(right, high)));

  for (int i = 0; i < 7; ++i) {
    QLineSeries* line = m_limits[i];
    // Maps index to SD multiple: 0 gives 0, 1 gives +1, 2 gives -1, 3 gives +2, matching the
    // m_limits order; each line spans the full x range, margins included.
    const int k = (i + 1) / 2 * (i % 2 ? 1 : -1);
    if (limits) {
      line->replace(QList<QPointF>{{left, m_model.Line(k)}, {right, m_model.Line(k)}});
    } else {
      line->clear();
    }
    line->setVisible(limits);
    // Lower lines' markers stay hidden, as set in CreateChart.
    if (i % 2 == 1 || i == 0) {
      for (QLegendMarker* marker : m_chart->legend()->markers(line)) marker->setVisible(limits);
    }
  }

  m_view->SetPoints(all, beyond2, beyond3);

  const std::optional<trend::Period> baseline = m_model.Baseline();
  if (limits) {
    const QString where =
        baseline ? tr(t::kTitleBaseline)
                       .arg(FromStd(trend::FormatTime(baseline->from)).left(10),
                            FromStd(trend::FormatTime(baseline->to)).left(10))
                 : QString();
    // The three-argument arg fills %1 to %3; the count then fills %4 and `where` fills %5.
    m_chart->setTitle(tr(t::kTitle).arg(item, Number(stats.mean), Number(stats.sd))
                          .arg(stats.count)
                          .arg(where));
  } else {
    m_chart->setTitle(
        tr(t::kTitleNoLimits).arg(item, baseline ? tr(t::kTitleNoLimitsBaseline) : QString()));
  }
  FillRules();
  m_counts->setText(tr(t::kCounts)
                        .arg(points.size())
                        .arg(m_model.CountBeyond(2))
                        .arg(m_model.CountBeyond(3))
                        .arg(m_model.ValuesNotNumbers())
                        .arg(m_model.TimesNotDates()));
}

// Each violation's entry keeps its first point's index in UserRole; placeholder entries carry no
// data, so OnRuleChosen ignores them. 1-2s warnings are darkened orange, the other rules red.
void TrendWindow::FillRules() {
  m_rules->clear();
  if (!m_model.Stats().Usable()) {
    m_rules->addItem(tr(t::kNoLimits));
    return;
  }
  const std::vector<trend::Point>& points = m_model.Points();
  for (const trend::Violation& v : m_model.Violations()) {
    const trend::Point& first = points[v.points.front()];
    const trend::Point& last = points[v.points.back()];
    const QString rule = QString::fromLatin1(trend::RuleName(v.rule));
    QString text;
    if (v.points.size() == 1) {
      text = tr(t::kOneValue).arg(rule, FromStd(first.sampleNum), TimeText(first));
    } else {
      text = tr(t::kValueRun)
                 .arg(rule, FromStd(first.sampleNum), FromStd(last.sampleNum),
                      TimeText(first), TimeText(last))
                 .arg(v.points.size());
    }
    auto* entry = new QListWidgetItem(text, m_rules);
    entry->setData(Qt::UserRole, static_cast<int>(v.points.front()));
    entry->setForeground(v.rule == trend::Rule::k1_2s ? kBeyond2Colour.darker(130)
                                                      : kBeyond3Colour);
  }
  if (m_model.Violations().empty()) m_rules->addItem(tr(t::kNoViolation));
}

void TrendWindow::OnRuleChosen(QListWidgetItem* entry) {
  const QVariant first = entry->data(Qt::UserRole);
  // Placeholder entries ("No limits", "No rule violated") have no data.
  if (!first.isValid()) return;
  const trend::Point& point = m_model.Points()[first.toInt()];
  emit pointClicked(point.row, point.recordId);
}

QString TrendWindow::HoverText(int index) const {
  const trend::Point& p = m_model.Points()[index];
  QString value = Number(p.value);
  // The unit is appended only for points whose record had one.
  if (p.unit != trend::Point::kNoUnit) value += ' ' + FromStd(m_model.Units()[p.unit]);
  return tr(t::kHover).arg(FromStd(p.sampleNum), value, TimeText(p));
}

// QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed save leaves
// an existing file as it was. grab captures the view at its current on-screen size.
bool TrendWindow::SavePng(const QString& path, QString* error) {
  QSaveFile file(path);
  const QImage image = m_view->grab().toImage();
  if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

bool TrendWindow::SaveSvg(const QString& path, QString* error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  QSvgGenerator svg;
  svg.setOutputDevice(&file);
  // Size and view box are the view's pixel size, so SVG coordinates equal widget pixels.
  svg.setSize(m_view->size());
  svg.setViewBox(QRect(QPoint(0, 0), m_view->size()));
  svg.setTitle(m_chart->title());
  QPainter painter;
  if (!painter.begin(&svg)) {
    // The uncommitted QSaveFile is discarded when it goes out of scope.
    if (error) *error = file.errorString();
    return false;
  }
  m_view->render(&painter);
  painter.end();
  if (!file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

bool TrendWindow::PrintTo(QPrinter& printer) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  // An empty source rectangle renders the whole view, scaled into the printable area with its
  // aspect ratio kept.
  m_view->render(&painter, QRectF(painter.viewport()), QRect(), Qt::KeepAspectRatio);
  return painter.end();
}

void TrendWindow::OnSave(bool svg) {
  QString path = m_dialogs.saveFile(this, tr(svg ? t::kSaveSvgCaption : t::kSavePngCaption),
                                    tr(svg ? t::kSvgFilter : t::kPngFilter));
  if (path.isEmpty()) return;
  const QString suffix = svg ? QStringLiteral(".svg") : QStringLiteral(".png");
  // Example: "chart" becomes "chart.png", while "CHART.PNG" is kept as it is.
  if (!path.endsWith(suffix, Qt::CaseInsensitive)) path += suffix;
  QString error;
  if (!(svg ? SaveSvg(path, &error) : SavePng(path, &error))) {
    m_dialogs.message(this, tr(t::kSaveFailed).arg(path, error));
  }
}

void TrendWindow::OnPrint() {
  QPrinter printer(QPrinter::HighResolution);
  // Set before the dialog so landscape is the proposed orientation; the user may still change it.
  printer.setPageOrientation(QPageLayout::Landscape);
  if (!m_dialogs.print(this, &printer)) return;
  if (!PrintTo(printer)) m_dialogs.message(this, tr(t::kPrintFailed));
}
