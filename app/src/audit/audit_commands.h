// AuditCommands: the audit-trail commands of the Datamanager menu and the list's context menu:
// History of the selected record, Deleted records (with restore), Export audit trail (rows of a
// range of UTC days into an .xls workbook through the spreadsheet library) and Verify audit
// trail.
//
// Like RecordCommands it never reaches into a widget: the list's selected row comes through a
// source function, questions, messages, dialogs and choosers through UserPrompt::Current(). The
// records of the list come from the RecordCommands given at construction, which also searches
// again after a restore. Window thread only.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "audit/audit_client.h"

class QWidget;
class RecordCommands;

class AuditCommands : public QObject {
  Q_OBJECT

 public:
  // `records` must outlive this object; `window` parents the dialogs (may be null).
  AuditCommands(RecordCommands& records, QWidget* window = nullptr);
  ~AuditCommands() override;

  // Where History takes its row (default: -1, none).
  void SetSelectionSource(std::function<int()> source) { m_selectedRow = std::move(source); }

  void OnHistory();
  void OnDeletedRecords();
  void OnExportAuditTrail();
  void OnVerifyAuditTrail();

  // The client, bound on first use.
  AuditClient& Client();

 private:
  bool CheckTrail();

  RecordCommands& m_records;
  QWidget* m_window;
  std::function<int()> m_selectedRow;
  std::unique_ptr<AuditClient> m_client;
};
