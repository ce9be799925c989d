// RecordListView: the record list as the user sees it: eight centred columns with grid lines,
// full-row single selection, a check box in every row's "No." cell, and hover selection.
//
// Hover selection means resting: a row is selected once the pointer has stayed on it, within a
// few pixels, for the hover time. A pointer passing over rows on its way elsewhere (from the
// clicked row to the Edit button, say) selects nothing; a click selects at once. Space toggles
// the check mark of the current row. Window thread only.
#pragma once

#include <QPoint>
#include <QTableView>
#include <QTimer>

class RecordListView : public QTableView {
  Q_OBJECT

 public:
  // Linux desktops define no hover time of their own; this is the usual one of desktop platforms.
  static constexpr int kDefaultHoverTimeMs = 400;

  explicit RecordListView(QWidget* parent = nullptr);

  // Also sets the column widths, which need the model's columns.
  void setModel(QAbstractItemModel* model) override;

  // The selected row, or -1.
  int SelectedRow() const;

  int HoverTime() const { return m_hoverTimer.interval(); }
  void SetHoverTime(int ms) { m_hoverTimer.setInterval(ms); }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetColumnWidths();
  void OnRested();

  QTimer m_hoverTimer;  // runs while the pointer rests near m_restPoint
  QPoint m_restPoint;   // where the rest began, viewport coordinates
  QPoint m_pointer;     // where the pointer is now, viewport coordinates
};
