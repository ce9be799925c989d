// TrendWindow: the trend chart of one item's listed records (a Levey-Jennings chart).
//
// Test time runs along the x axis and the value up the y axis (its title names the item and the
// unit). The mean and the +-1, 2 and 3 SD lines come from all plotted values or from a baseline
// period chosen above the chart; points beyond 2 and 3 SD are drawn in their own colours and
// named in the legend. The Westgard rule violations are listed beside the chart, and under it
// how many values were plotted and how many records were left out (value not a number, time not
// a date). A box chooses among the items of the listed records.
//
// Hovering a point shows its sample index, value and time; clicking it (or a rule violation in
// the list) emits pointClicked with the record's list row, so the list can select it. The wheel
// and a rubber band zoom; Reset zoom shows everything again. The chart is saved as PNG or SVG
// and printed through Qt's print dialog.
//
// The window copies the records it is given, so the list may change while it is open; a row it
// reports may then no longer hold the record, which is why the record's ID comes with it.
// Window thread only.
#pragma once

#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "trend/trend_model.h"

class QCheckBox;
class QComboBox;
class QChart;
class QDateEdit;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QListWidget;
class QListWidgetItem;
class QPrinter;
class QValueAxis;
class TrendChartView;

class TrendWindow : public QWidget {
  Q_OBJECT

 public:
  // A listed record and its row in the list.
  struct Listed {
    int row;
    TestRecord record;
  };

  // The questions the window asks; the defaults show Qt's dialogs, tests answer them.
  struct Dialogs {
    // A file name to save to (caption, filter); empty when cancelled.
    std::function<QString(QWidget*, const QString&, const QString&)> saveFile;
    // Qt's print dialog for `printer`; true to print.
    std::function<bool(QWidget*, QPrinter*)> print;
    // A failure message.
    std::function<void(QWidget*, const QString&)> message;
  };

  explicit TrendWindow(QWidget* parent = nullptr);
  ~TrendWindow() override;

  // Shows the series of `item` among `records` (the first listed item when `item` is not one of
  // them). The items of `records` fill the item box.
  void SetRecords(std::vector<Listed> records, const std::string& item);
  // Shows another item of the records.
  void ShowItem(const std::string& item);
  // The baseline period (none: all plotted values), as the check box and dates above the chart
  // choose it.
  void SetBaseline(std::optional<trend::Period> baseline);

  // Replaces the dialogs that `dialogs` sets; those it leaves empty stay as they are.
  void SetDialogs(Dialogs dialogs);

  // The toolbar picture of the command that opens the window: a small chart over the caption.
  static QPixmap ToolbarImage(const QSize& size, const QString& caption);

  // Save and print without asking; false (with the reason in `error`) when nothing was written.
  bool SavePng(const QString& path, QString* error = nullptr);
  bool SaveSvg(const QString& path, QString* error = nullptr);
  bool PrintTo(QPrinter& printer);

  // The tooltip text of point `index` of the model.
  QString HoverText(int index) const;

  const trend::TrendModel& Model() const { return m_model; }
  // Parts, for tests.
  TrendChartView* ChartView() const { return m_view; }
  QChart* Chart() const { return m_chart; }
  QComboBox* ItemBox() const { return m_itemBox; }
  QCheckBox* BaselineBox() const { return m_baselineBox; }
  QListWidget* RuleList() const { return m_rules; }
  QLabel* Counts() const { return m_counts; }
  QLineSeries* ValueSeries() const { return m_values; }
  QLineSeries* Beyond2Series() const { return m_beyond2; }
  QLineSeries* Beyond3Series() const { return m_beyond3; }
  // The mean line and the +-k SD lines (k = 1, 2, 3; upper and lower).
  QLineSeries* LimitSeries(int k, bool upper) const;

 protected:
  // The first time: fits the window into the screen and centres it there.
  void showEvent(QShowEvent* event) override;

 signals:
  // The user clicked the point (or chose the rule violation starting at the record) of the
  // record listed in `row` with ID `recordId`.
  void pointClicked(int row, int recordId);

 private:
  void CreateChart();
  void CreateControls();
  void LoadItem(const std::string& item);
  void OnBaselineEdited();
  // Draws the model: series, limit lines, axes, title, rule list and counts.
  void Redraw();
  void FillRules();
  void OnRuleChosen(QListWidgetItem* entry);
  void OnSave(bool svg);
  void OnPrint();

  std::vector<Listed> m_records;
  std::vector<trend::Source> m_sources;  // into m_records
  trend::TrendModel m_model;
  Dialogs m_dialogs;

  QChart* m_chart;
  QDateTimeAxis* m_axisX;
  QValueAxis* m_axisY;
  QLineSeries* m_values;
  QLineSeries* m_beyond2;
  QLineSeries* m_beyond3;
  QLineSeries* m_limits[7];  // mean, +1, -1, +2, -2, +3, -3 SD
  TrendChartView* m_view;
  QComboBox* m_itemBox;
  QCheckBox* m_baselineBox;
  QDateEdit* m_baselineFrom;
  QDateEdit* m_baselineTo;
  QListWidget* m_rules;
  QLabel* m_counts;
  bool m_placed = false;
};
