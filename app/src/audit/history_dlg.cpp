/*
 * Fills a read-only table with one record's audit rows, one table row per entry and one column per
 * history title. The entries are shown in the order given. Texts are decoded from the local 8-bit
 * encoding, and the dialog only closes through its Close button or reject.
 */
#include "audit/history_dlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "audit/audit_texts.h"

HistoryDialog::HistoryDialog(int recordId, const std::vector<AuditEntry>& rows, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(texts::Tr(texts::kHistoryTitle).arg(recordId));
  const QStringList columns = texts::Tr(texts::kHistoryColumns).split('|');
  m_table = new QTableWidget(static_cast<int>(rows.size()), columns.size(), this);
  m_table->setObjectName("historyTable");
  m_table->setHorizontalHeaderLabels(columns);
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->verticalHeader()->hide();
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const AuditEntry& row = rows[r];
    const QString cells[] = {QString::number(row.seq),
                             QString::fromLocal8Bit(row.time.c_str()),
                             QString::fromLocal8Bit(row.login.c_str()),
                             QString::fromLocal8Bit(row.kind.c_str()),
                             QString::fromLocal8Bit(row.source.c_str()),
                             QString::fromLocal8Bit(row.field.c_str()),
                             QString::fromLocal8Bit(row.oldText.c_str()),
                             QString::fromLocal8Bit(row.newText.c_str())};
    // The c < 8 bound keeps a translated title list with extra columns from reading past cells.
    for (int c = 0; c < columns.size() && c < 8; ++c) {
      m_table->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
  }
  m_table->resizeColumnsToContents();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // The standard Close button is kept for its reject role, and only its text is replaced with the
  // translated one.
  buttons->button(QDialogButtonBox::Close)->setText(texts::Tr(texts::kClose));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_table);
  layout->addWidget(buttons);
  resize(900, 400);
}
