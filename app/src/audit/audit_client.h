// AuditClient: the program's client of the record store's audit-trail entries and of the
// spreadsheet library's table export.
//
// Construction loads "Recstore" and "Sheetwork" by name and binds the entries (vorlix::Binding);
// destruction releases them. A missing library or entry leaves its pointer null; the audit commands tell the
// user so instead of doing nothing. The entries may be called from any thread (SetAuditSource
// acts on the calling thread).
#pragma once

#include <string>
#include <vector>

#include "recstore.h"
#include "sheetwork.h"
#include "vorlix/library.h"

#define VORLIX_AUDIT_ENTRIES(X)                                \
  X(decltype(&::SetAuditSource), SetAuditSource)               \
  X(decltype(&::ReadRecordHistory), ReadRecordHistory)         \
  X(decltype(&::ReadAuditTrail), ReadAuditTrail)               \
  X(decltype(&::ListDeletedRecords), ListDeletedRecords)       \
  X(decltype(&::RestoreRecord), RestoreRecord)                 \
  X(decltype(&::VerifyAuditTrail), VerifyAuditTrail)
VORLIX_ENTRY_TABLE(AuditEntries, "Recstore", VORLIX_AUDIT_ENTRIES);

class AuditClient {
 public:
  AuditClient() = default;
  AuditClient(const AuditClient&) = delete;
  AuditClient& operator=(const AuditClient&) = delete;

  bool HasTrail() const {
    return m_trail->ReadRecordHistory != nullptr && m_trail->ReadAuditTrail != nullptr &&
           m_trail->ListDeletedRecords != nullptr && m_trail->RestoreRecord != nullptr &&
           m_trail->VerifyAuditTrail != nullptr;
  }

  // The record store's audit entries, and the spreadsheet library's table export.
  const AuditEntries* operator->() const { return &*m_trail; }
  ExportTableFn ExportTable() const { return m_sheetwork->ExportTable; }

 private:
  vorlix::Binding<AuditEntries> m_trail;
  vorlix::Binding<SheetworkEntries> m_sheetwork;
};

// Sets the calling thread's source of record changes for its lifetime, then goes back to
// AuditSourceProgram. Does nothing without the entry (client null or entry missing).
class AuditSourceScope {
 public:
  AuditSourceScope(const AuditClient* client, int source, const char* detail = nullptr);
  ~AuditSourceScope();
  AuditSourceScope(const AuditSourceScope&) = delete;
  AuditSourceScope& operator=(const AuditSourceScope&) = delete;

 private:
  decltype(&::SetAuditSource) m_set = nullptr;
};

// One audit row as the program keeps it.
struct AuditEntry {
  int seq = 0;
  std::string time, login, kind, source;
  int recordId = 0;
  std::string field, oldText, newText;
};

// Collects the rows and deleted records delivered by the audit entries.
class AuditCollector : public AuditCallBack {
 public:
  void OnAuditRow(const AuditRow* row) override;
  void OnDeletedRecord(const TestRecord* record, const AuditRow* deletion) override;

  std::vector<AuditEntry> rows;
  std::vector<TestRecord> deleted;
  std::vector<AuditEntry> deletions;  // one per deleted record
};
