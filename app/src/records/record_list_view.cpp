/*
 * Shows the record list as a table with whole-row single selection, fixed row heights and no
 * editing, and selects the row the pointer rests on. Each mouse move restarts a single-shot timer
 * when the pointer has drifted past a small tolerance from where the timer last started. OnRested
 * then selects the row at the last pointer position. Presses, drags and leaving the viewport stop
 * the timer. setModel sizes the columns from the shared column texts, and Space toggles the No.
 * column's check mark through the model.
 */
#include "records/record_list_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

#include "records/record_list_model.h"
#include "texts.h"

namespace {
// How far, in pixels along either axis, the pointer may drift while it rests.
constexpr int kRestTolerance = 4;
}  // namespace

RecordListView::RecordListView(QWidget* parent) : QTableView(parent) {
  setShowGrid(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSortingEnabled(false);
  setWordWrap(false);
  verticalHeader()->hide();
  // Fixed row heights keep a list of 100,000 rows fast to fill and to scroll.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows are 6 pixels taller than one line of the current font.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);

  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  m_hoverTimer.setSingleShot(true);
  m_hoverTimer.setInterval(kDefaultHoverTimeMs);
  connect(&m_hoverTimer, &QTimer::timeout, this, &RecordListView::OnRested);
}

void RecordListView::setModel(QAbstractItemModel* model) {
  QTableView::setModel(model);
  SetColumnWidths();
}

void RecordListView::SetColumnWidths() {
  if (model() == nullptr) return;
  for (int column = 0; column < RecordListModel::ColumnCount && column < model()->columnCount();
       ++column) {
    // Never narrower than the heading.
    const int heading = fontMetrics().horizontalAdvance(texts::Tr(texts::kColumns[column])) + 16;
    // The table's width is used unless the heading plus 16 pixels of margin is wider.
    setColumnWidth(column, std::max(texts::kColumnWidths[column], heading));
  }
  // The "No." column holds the check box too; where the style's check box and font need more
  // than its 40 pixels, it is widened so that six-digit row numbers stay readable.
  const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
  // Room for the check box, six digits and 16 pixels of margin; the larger of this and the width
  // set above is kept.
  const int numberWidth = indicator + fontMetrics().horizontalAdvance("000000") + 16;
  setColumnWidth(RecordListModel::ColumnNumber,
                 std::max(columnWidth(RecordListModel::ColumnNumber), numberWidth));
}

int RecordListView::SelectedRow() const {
  if (selectionModel() == nullptr) return -1;
  const QModelIndexList rows = selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void RecordListView::mouseMoveEvent(QMouseEvent* event) {
  QTableView::mouseMoveEvent(event);
  // Moves with a button held down are drags, not rests.
  if (event->buttons() != Qt::NoButton) {
    m_hoverTimer.stop();
    return;
  }
  const QPoint at = event->position().toPoint();
  // Updated on every move, so OnRested uses where the pointer is now, not where the rest began.
  m_pointer = at;
  const QPoint drift = at - m_restPoint;
  // Example: the timer started at (100,50). A move to (103,52) drifts 3 and 2 and leaves it
  // running; a move to (105,50) drifts 5 and restarts it from there, so small tremors do not delay
  // the hover select.
  if (!m_hoverTimer.isActive() || std::abs(drift.x()) > kRestTolerance ||
      std::abs(drift.y()) > kRestTolerance) {
    m_restPoint = at;
    m_hoverTimer.start();
  }
}

void RecordListView::mousePressEvent(QMouseEvent* event) {
  // The timer is stopped first so a pending hover select cannot change the selection after the
  // click.
  m_hoverTimer.stop();
  QTableView::mousePressEvent(event);
}

bool RecordListView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Leave) m_hoverTimer.stop();
  return QTableView::viewportEvent(event);
}

void RecordListView::OnRested() {
  // A point outside every cell, such as below the last row, selects nothing.
  const QModelIndex index = indexAt(m_pointer);
  if (index.isValid()) selectRow(index.row());
}

void RecordListView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && model() != nullptr) {
    // Falls back to the selected row when there is no current index.
    const int row = currentIndex().isValid() ? currentIndex().row() : SelectedRow();
    if (row >= 0) {
      const QModelIndex cell = model()->index(row, RecordListModel::ColumnNumber);
      const bool checked = cell.data(Qt::CheckStateRole).toInt() == Qt::Checked;
      // The toggle goes through setData, so the model itself stores the change and reports it.
      model()->setData(cell, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
      event->accept();
      return;
    }
  }
  QTableView::keyPressEvent(event);
}
