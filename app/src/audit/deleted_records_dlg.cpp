/*
 * Shows the deleted records in a read-only, single-row-selection table and restores the chosen one
 * through the record store's RestoreRecord entry. Each row's ID is stored on its first cell. A
 * restore therefore reads the ID from the table, not from the collector, whose indexes stop
 * matching once rows are removed. Restored IDs are kept so the caller can search its list again
 * after the dialog closes.
 */
#include "audit/deleted_records_dlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "audit/audit_texts.h"
#include "commands/user_prompt.h"
#include "record_text.h"

DeletedRecordsDialog::DeletedRecordsDialog(const AuditClient& client,
                                           const AuditCollector& deleted, QWidget* parent)
    : QDialog(parent), m_client(client) {
  setWindowTitle(texts::Tr(texts::kDeletedRecords));
  const QStringList columns = texts::Tr(texts::kDeletedColumns).split('|');
  // Rows are counted from deleted, and deletions is indexed with the same r; the collector keeps
  // the two paired.
  const int rows = static_cast<int>(deleted.deleted.size());
  m_table = new QTableWidget(rows, columns.size(), this);
  m_table->setObjectName("deletedTable");
  m_table->setHorizontalHeaderLabels(columns);
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->setSelectionMode(QAbstractItemView::SingleSelection);
  m_table->verticalHeader()->hide();
  for (int r = 0; r < rows; ++r) {
    const TestRecord& record = deleted.deleted[r];
    const AuditEntry& deletion = deleted.deletions[r];
    const QString cells[] = {QString::number(record.ID),
                             QString::fromLocal8Bit(deletion.time.c_str()),
                             QString::fromLocal8Bit(deletion.login.c_str()),
                             recordtext::FromField(record.SampleNum),
                             recordtext::FromField(record.Analyte),
                             recordtext::FromField(record.CheckData),
                             recordtext::FromField(record.Unit),
                             recordtext::FromField(record.CheckTime),
                             recordtext::FromField(record.SampleSource),
                             recordtext::FromField(record.SampleType),
                             recordtext::FromField(record.MachineType)};
    // The c < 11 bound keeps a translation with extra titles from reading past cells; with fewer
    // titles the last cells are dropped.
    for (int c = 0; c < columns.size() && c < 11; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      // The ID goes in the data of column 0, where RestoreSelected reads it after rows have been
      // removed.
      if (c == 0) item->setData(Qt::UserRole, record.ID);
      m_table->setItem(r, c, item);
    }
  }
  m_table->resizeColumnsToContents();

  auto* buttons = new QDialogButtonBox(this);
  m_restore = buttons->addButton(texts::Tr(texts::kRestore), QDialogButtonBox::ActionRole);
  m_restore->setObjectName("restoreButton");
  QPushButton* close = buttons->addButton(texts::Tr(texts::kClose), QDialogButtonBox::RejectRole);
  connect(m_restore, &QPushButton::clicked, this, &DeletedRecordsDialog::RestoreSelected);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_table);
  layout->addWidget(buttons);
  resize(1000, 400);
}

void DeletedRecordsDialog::RestoreSelected() {
  const int row = m_table->currentRow();
  QTableWidgetItem* item = row >= 0 ? m_table->item(row, 0) : nullptr;
  // After clearSelection the current row can still be set with nothing selected, so selection is
  // checked as well.
  if (item == nullptr || !m_table->selectionModel()->isRowSelected(row, QModelIndex())) {
    ShowMessage(this, texts::Tr(texts::kChooseRestore));
    return;
  }
  const int id = item->data(Qt::UserRole).toInt();
  // A missing entry counts as a result of 0, which never equals a record ID, so the user sees the
  // failure message.
  const int restored =
      m_client->RestoreRecord != nullptr ? m_client->RestoreRecord(nullptr, id) : 0;
  // Only a return equal to the requested ID counts as success; any other value is reported as a
  // failure.
  if (restored != id) {
    ShowMessage(this, texts::Tr(texts::kRestoreFailed).arg(id));
    return;
  }
  m_restored.push_back(id);
  // The row is removed so the same record cannot be restored twice from this dialog.
  m_table->removeRow(row);
  m_table->clearSelection();
  ShowMessage(this, texts::Tr(texts::kRestored).arg(id));
}
