/*
 * Carries out the four audit commands. Each one checks the bound entries first, then reads or
 * verifies through the client on the window thread and shows the result or a message through
 * UserPrompt. The client is created on first use, so the record store's audit entries are loaded
 * only when an audit command runs. Export builds one row-major table of C strings (a heading, then
 * one row per audit row) and hands it to the spreadsheet library's ExportTable in a single call.
 * Deleted records hands the same client to the dialog for restores and searches the list again
 * afterwards.
 */
#include "audit/audit_commands.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <string>
#include <vector>

#include "audit/audit_texts.h"
#include "audit/date_range_dlg.h"
#include "audit/deleted_records_dlg.h"
#include "audit/history_dlg.h"
#include "commands/record_commands.h"
#include "commands/user_prompt.h"
#include "record_text.h"

namespace {

// The wait cursor while a command reads or checks the whole trail on the window thread.
class WaitCursor {
 public:
  // The override cursor is set for the object's lifetime and restored when it leaves its scope,
  // including on an exception.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Until SetSelectionSource is called, History always sees row -1 and asks the user to choose a
// record.
AuditCommands::AuditCommands(RecordCommands& records, QWidget* window)
    : m_records(records), m_window(window), m_selectedRow([] { return -1; }) {}

AuditCommands::~AuditCommands() = default;

AuditClient& AuditCommands::Client() {
  // Lazy binding: the libraries are loaded on the first call, not when the commands are
  // constructed.
  if (m_client == nullptr) m_client = std::make_unique<AuditClient>();
  return *m_client;
}

bool AuditCommands::CheckTrail() {
  if (Client().HasTrail()) return true;
  ShowMessage(m_window, texts::Tr(texts::kTrailMissing));
  return false;
}

void AuditCommands::OnHistory() {
  const int row = m_selectedRow();
  const auto found = m_records.RowRecords().find(row);
  // The selection is checked before the trail, so a user with no row chosen gets the selection
  // message even when the entries are missing.
  if (row < 0 || found == m_records.RowRecords().end()) {
    ShowMessage(m_window, texts::Tr(texts::kChooseHistory));
    return;
  }
  // CheckTrail also tells the user when an entry is missing, so callers just return.
  if (!CheckTrail()) return;
  const int id = found->second->ID;
  AuditCollector history;
  Client()->ReadRecordHistory(&history, id);
  if (history.rows.empty()) {
    ShowMessage(m_window, texts::Tr(texts::kNoHistory).arg(id));
    return;
  }
  HistoryDialog dialog(id, history.rows, m_window);
  UserPrompt::Current().RunDialog(&dialog);
}

void AuditCommands::OnDeletedRecords() {
  if (!CheckTrail()) return;
  AuditCollector deleted;
  Client()->ListDeletedRecords(&deleted);
  if (deleted.deleted.empty()) {
    ShowMessage(m_window, texts::Tr(texts::kNoDeleted));
    return;
  }
  // The dialog keeps a reference to the client, which lives in m_client as long as this object.
  DeletedRecordsDialog dialog(Client(), deleted, m_window);
  UserPrompt::Current().RunDialog(&dialog);
  // A restored record is listed again when the current criteria find it.
  if (!dialog.Restored().empty()) m_records.RunSearch();
}

void AuditCommands::OnExportAuditTrail() {
  if (!CheckTrail()) return;
  // The export needs both libraries: the audit rows come from the record store and the workbook
  // from the spreadsheet library.
  if (Client().ExportTable() == nullptr) {
    ShowMessage(m_window, texts::Tr(texts::kSheetworkMissing));
    return;
  }
  DateRangeDialog range(m_window);
  if (UserPrompt::Current().RunDialog(&range) != QDialog::Accepted) return;
  // Equal days are allowed and export a single UTC day; only a reversed range is refused.
  if (range.From() > range.To()) {
    ShowMessage(m_window, texts::Tr(texts::kDateOrder));
    return;
  }
  const QString folder = UserPrompt::Current().ChooseFolder(texts::Tr(texts::kChoosePath));
  if (folder.isEmpty()) return;
  // The file name carries both days as yyyyMMdd, so exports of different ranges never share a
  // name.
  const QString path = QDir(folder).filePath(texts::Tr(texts::kAuditFileName)
                                                 .arg(range.From().toString("yyyyMMdd"),
                                                      range.To().toString("yyyyMMdd")));
  // The user is asked only when the file exists, and any answer other than Yes leaves the file
  // alone.
  if (QFileInfo::exists(path) &&
      UserPrompt::Current().Message(m_window, texts::Tr(texts::kReplaceQuestion).arg(path),
                                    QString(), UserPrompt::ButtonsYesNo) != UserPrompt::AnswerYes) {
    return;
  }

  // The library gets the days in the yyyy/MM/dd form, while the file name uses yyyyMMdd.
  const QString from = range.From().toString("yyyy/MM/dd");
  const QString to = range.To().toString("yyyy/MM/dd");
  AuditCollector trail;
  bool written = false;
  {
    WaitCursor wait;
    // The Latin-1 temporaries live until the end of the full expression, so both pointers stay
    // valid for the whole call.
    Client()->ReadAuditTrail(&trail, from.toLatin1().constData(), to.toLatin1().constData());
    if (!trail.rows.empty()) {
      // The heading in the windows' words, then one row per audit row and field.
      QStringList heading = texts::Tr(texts::kHistoryColumns).split('|');
      // The eight history titles plus the first deleted-records title ("Record") inserted at index
      // 5 give nine columns: Row, Time, User, Change, Source, Record, Field, Old text, New text.
      // This matches the nine cells pushed for each row below.
      heading.insert(5, texts::Tr(texts::kDeletedColumns).split('|').first());
      std::vector<std::string> headingTexts;
      for (const QString& title : heading) headingTexts.push_back(recordtext::ToNarrow(title));
      const int columns = static_cast<int>(headingTexts.size());
      std::vector<std::string> numbers;
      // The reserve is required, not just quicker. cells stores the c_str pointers of these
      // strings, and a reallocation would move the short strings held inside each object and leave
      // those pointers dangling. Each audit row adds exactly two strings.
      numbers.reserve(2 * trail.rows.size());
      std::vector<const char*> cells;
      // cells is row-major: the heading row first, then `columns` pointers per audit row. That
      // gives rows + 1 rows in all, which is the count passed to ExportTable.
      cells.reserve((trail.rows.size() + 1) * columns);
      for (const std::string& title : headingTexts) cells.push_back(title.c_str());
      for (const AuditEntry& row : trail.rows) {
        numbers.push_back(std::to_string(row.seq));
        const char* seq = numbers.back().c_str();
        numbers.push_back(std::to_string(row.recordId));
        const char* id = numbers.back().c_str();
        for (const char* cell : {seq, row.time.c_str(), row.login.c_str(), row.kind.c_str(),
                                 row.source.c_str(), id, row.field.c_str(), row.oldText.c_str(),
                                 row.newText.c_str()}) {
          cells.push_back(cell);
        }
      }
      const std::string sheet = recordtext::ToNarrow(texts::Tr(texts::kAuditSheet));
      const std::string narrowPath = recordtext::ToNarrow(path);
      // All the vectors that cells points into are still alive here, inside the same block as the
      // call.
      written = Client().ExportTable()(narrowPath.c_str(), sheet.c_str(), cells.data(),
                                     static_cast<int>(trail.rows.size()) + 1, columns);
    }
  }
  // The messages come after the block, so the wait cursor is already gone when the user reads
  // them.
  if (trail.rows.empty()) {
    ShowMessage(m_window, texts::Tr(texts::kAuditExportNothing).arg(from, to));
  } else if (written) {
    ShowMessage(m_window, texts::Tr(texts::kAuditExportDone).arg(trail.rows.size()).arg(path));
  } else {
    ShowMessage(m_window, texts::Tr(texts::kAuditExportFailed).arg(path));
  }
}

void AuditCommands::OnVerifyAuditTrail() {
  if (!CheckTrail()) return;
  // Zero-initialized, so a call that fills nothing leaves a Status that falls to the default case
  // unless zero is AuditIntact.
  AuditVerdict verdict = {};
  {
    WaitCursor wait;
    Client()->VerifyAuditTrail(&verdict);
  }
  switch (verdict.Status) {
    case AuditIntact:
      ShowMessage(m_window, texts::Tr(texts::kTrailIntact).arg(verdict.Rows));
      break;
    case AuditRowBroken:
      ShowMessage(m_window, texts::Tr(texts::kTrailBroken).arg(verdict.Row), texts::Tr(texts::kAlert));
      break;
    case AuditRecordDiffers:
      ShowMessage(m_window,
                  verdict.Row != 0
                      ? texts::Tr(texts::kTrailRecordDiffers).arg(verdict.RecordID).arg(verdict.Row)
                      : texts::Tr(texts::kTrailRecordUnknown).arg(verdict.RecordID),
                  texts::Tr(texts::kAlert));
      break;
    // Any other status, known or not, is reported as an unreadable trail.
    default:
      ShowMessage(m_window, texts::Tr(texts::kTrailUnreadable), texts::Tr(texts::kAlert));
  }
}
