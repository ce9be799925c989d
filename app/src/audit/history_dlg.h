// HistoryDialog: the audit rows of one record, oldest first, in a read-only table.
#pragma once

#include <QDialog>

#include <vector>

#include "audit/audit_client.h"

class QTableWidget;

class HistoryDialog : public QDialog {
  Q_OBJECT

 public:
  HistoryDialog(int recordId, const std::vector<AuditEntry>& rows, QWidget* parent = nullptr);

  QTableWidget* Table() const { return m_table; }

 private:
  QTableWidget* m_table;
};
