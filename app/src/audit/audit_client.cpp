/*
 * Sets the calling thread's audit source for a scope, and copies the rows the audit entries
 * deliver into strings the program owns. AuditSourceScope keeps the SetAuditSource entry only when
 * it has called it. Its destructor therefore sets AuditSourceProgram back only after a source was
 * really set. EntryOf turns every null text from the library into an empty string, so an
 * AuditEntry field is never left unset.
 */
#include "audit/audit_client.h"


AuditSourceScope::AuditSourceScope(const AuditClient* client, int source, const char* detail) {
  // With no client or no entry, m_set stays null and the destructor does nothing.
  if (client == nullptr || (*client)->SetAuditSource == nullptr) return;
  m_set = (*client)->SetAuditSource;
  m_set(source, detail);
}

AuditSourceScope::~AuditSourceScope() {
  if (m_set != nullptr) m_set(AuditSourceProgram, nullptr);
}

namespace {

AuditEntry EntryOf(const AuditRow& row) {
  AuditEntry entry;
  entry.seq = row.Seq;
  entry.time = row.ChangeTime != nullptr ? row.ChangeTime : "";
  entry.login = row.LoginName != nullptr ? row.LoginName : "";
  entry.kind = row.ChangeKind != nullptr ? row.ChangeKind : "";
  entry.source = row.ChangeSource != nullptr ? row.ChangeSource : "";
  entry.recordId = row.RecordID;
  entry.field = row.Field != nullptr ? row.Field : "";
  entry.oldText = row.OldText != nullptr ? row.OldText : "";
  entry.newText = row.NewText != nullptr ? row.NewText : "";
  return entry;
}

}  // namespace

void AuditCollector::OnAuditRow(const AuditRow* row) {
  if (row != nullptr) rows.push_back(EntryOf(*row));
}

// Both pointers are required, so deleted and deletions grow together. Index i of one always pairs
// with index i of the other, which DeletedRecordsDialog relies on.
void AuditCollector::OnDeletedRecord(const TestRecord* record, const AuditRow* deletion) {
  if (record == nullptr || deletion == nullptr) return;
  deleted.push_back(*record);
  deletions.push_back(EntryOf(*deletion));
}
