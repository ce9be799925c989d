// DeletedRecordsDialog: the deleted records that can be restored, each with its deletion's time
// and user; Restore stores the selected one again under its ID (audited as a restore) and takes
// it off the list.
#pragma once

#include <QDialog>

#include <vector>

#include "audit/audit_client.h"

class QPushButton;
class QTableWidget;

class DeletedRecordsDialog : public QDialog {
  Q_OBJECT

 public:
  // `client` must outlive the dialog.
  DeletedRecordsDialog(const AuditClient& client, const AuditCollector& deleted,
                       QWidget* parent = nullptr);

  // Restores the record of the selected row; tells the user how it went.
  void RestoreSelected();

  // IDs restored while the dialog was open.
  const std::vector<int>& Restored() const { return m_restored; }
  QTableWidget* Table() const { return m_table; }
  QPushButton* RestoreButton() const { return m_restore; }

 private:
  const AuditClient& m_client;
  QTableWidget* m_table;
  QPushButton* m_restore;
  std::vector<int> m_restored;
};
