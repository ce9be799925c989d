/*
 * Carries out the record commands on the window thread and takes the device readers' results on
 * their own threads. ConnectLibraries binds the stores, exporter and audit client once and starts
 * the readers last, and each command that needs a library calls it first. A search clears the
 * model, m_RowRecords and m_listedIds, then OnRecordFound appends one owned copy per found record
 * and notes its ID, so a record that reaches OnImportedRecord through the hand-off later is not
 * listed twice. Commands that rewrite rows hold hand-off deliveries, change the owned copies and
 * the store, and end with Rebuild, which numbers the surviving rows from 0 again.
 */
#include "commands/record_commands.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <cstdint>
#include <cstring>
#include <vector>

#include "audit/audit_client.h"
#include "commands/long_job.h"
#include "commands/report_command.h"
#include "commands/user_prompt.h"
#include "hid_read.h"
#include "dialogs/record_editor.h"
#include "instrument_presence.h"
#include "record_text.h"
#include "records/record_hand_off.h"
#include "records/record_list_model.h"
#include "dialogs/rename_dialog.h"
#include "dialogs/export_name_dialog.h"
#include "dialogs/import_preview_dialog.h"
#include "texts.h"
#include "vorlix/library.h"
#include "vorlix/log_table.h"
#include "vorlix/tool_table.h"

namespace {

// Rows one sheet of an export workbook can take below its heading row.
constexpr int kMaxExportRows = 65535;

// The lookup store's InitData entry as the log line shows it: its address, 0 when unbound.
int InitDataAsNumber(const vorlix::RecstoreClient* store) {
  // No lookup store logs as 0, the same as an unbound entry.
  if (store == nullptr) return 0;
  return static_cast<int>(reinterpret_cast<intptr_t>((*store)->InitData));
}

// The day "yyyy/MM/dd" of a time in the stored form "yyyy/MM/dd HH:mm:ss"; empty when none.
template <size_t N>
QString DayOf(const char (&time)[N]) {
  // qstrnlen stops at N when the field has no terminating zero, so reading never runs past the
  // array; left(10) keeps the first 10 characters of a 19-character time, and a shorter or empty
  // text comes back whole.
  return QString::fromLatin1(time, static_cast<qsizetype>(qstrnlen(time, N))).left(10);
}

}  // namespace

// Until the window sets its sources, a search runs with empty criteria and Edit sees row -1. The
// read-status callback posts through the event queue because ReadStatus calls it from the reader
// threads.
RecordCommands::RecordCommands(QWidget* window)
    : m_window(window),
      m_criteria([] { return PanelTexts(); }),
      m_selectedRow([] { return -1; }),
      m_readStatus([this] {
        // On a reader thread: the text goes to the window thread; dropped once this is gone.
        QMetaObject::invokeMethod(
            this, [this] { emit readStatusChanged(QString::fromUtf8(m_readStatus.Text().c_str())); },
            Qt::QueuedConnection);
      }) {
  // The model and the hand-off are QObject children, so they are deleted by the QObject base after
  // the destructor body; the hand-off therefore still exists while the readers are joined there.
  m_model = new RecordListModel(this);
  // Every record the hand-off delivers goes to OnImportedRecord.
  m_handOff = new RecordHandOff([this](TestRecord* record) { OnImportedRecord(record); }, this);
}

RecordCommands::~RecordCommands() {
  // Stop and join the reader and presence threads before anything they call into goes away.
  m_reader0201.reset();
  // Both readers are joined before the presence watcher, and all three before the record copies
  // are freed.
  m_reader0101.reset();
  m_presence.reset();
  m_RowRecords.clear();
}

void RecordCommands::ConnectLibraries() {
  // m_search also serves as the once-only flag: a second call returns here, so the readers and the
  // presence watcher are created only once.
  if (m_search != nullptr) return;
  m_search = std::make_unique<vorlix::RecstoreClient>();
  m_exporter = std::make_unique<DataExporter>();
  m_lookup = std::make_unique<vorlix::RecstoreClient>();
  m_audit = std::make_unique<AuditClient>();
  // Read once here: OnResult calls this entry on the reader threads without going through
  // m_search. It stays null when the library lacks the entry, and OnResult then falls back to
  // OnRecord.
  m_addIfNew = (*m_search)->AddDataIfNew;
  // The readers last: from here on their threads may call OnResult.
  m_reader0201 = std::make_unique<HidRead>("0201", this);
  m_reader0101 = std::make_unique<HidRead>("0101", this);
  // The presence callback runs off the window thread, so only the text is built there and the
  // signal is queued to the window thread.
  m_presence = std::make_unique<InstrumentPresence>([this](const std::vector<std::string>& models) {
    const QString text = QString::fromUtf8(InstrumentPresence::Text(models).c_str());
    QMetaObject::invokeMethod(this, [this, text] { emit presenceChanged(text); }, Qt::QueuedConnection);
  });
  m_presence->Start();
  // The set starts empty, so the names OnListItem gathers next are only those of this list.
  m_ModelNames.clear();
  ListModels();
}

vorlix::RecstoreClient& RecordCommands::SearchStore() {
  ConnectLibraries();
  return *m_search;
}

DataExporter& RecordCommands::Exporter() {
  ConnectLibraries();
  return *m_exporter;
}

void RecordCommands::ListModels() {
  // Logged before the check, so a missing or unbound lookup store still leaves a line, with
  // address 0.
  WriteLog(0, "%d %s m_InitData=%d emType=%d!", 118, "Recstore::InitData",
           InitDataAsNumber(m_lookup.get()), 5);
  // The lookup store answers through OnListItem: one call per name, then one with end set.
  if (m_lookup != nullptr && (*m_lookup)->InitData != nullptr) {
    (*m_lookup)->InitData(this, LookupMachineType);
  }
}

int RecordCommands::FillRow(const TestRecord* record, int row) {
  // Row -1 appends a new row; any other row is overwritten in place, as OnEdit does for the row it
  // edited.
  if (row == -1) row = m_model->AppendRow();
  m_model->SetRowTexts(row, *record);
  return row;
}

void RecordCommands::RunSearch() {
  ConnectLibraries();
  SearchCriteria criteria;
  // Criteria come from the window's source on each search; when they cannot be built, the message
  // shows and the current rows and m_RowRecords stay as they were.
  if (!BuildCriteria(m_criteria(), &criteria)) {
    ShowMessage(m_window, texts::Tr(texts::kBadComparison));
    return;
  }
  // Rows, copies and IDs are cleared together, so OnImportedRecord's duplicate test matches the
  // new list.
  m_RowRecords.clear();
  m_listedIds.clear();
  m_model->BeginFill();
  m_model->Clear();
  // The search answers through OnRecordFound, one call per record, between BeginFill and EndFill.
  if ((*m_search)->SearchData != nullptr) (*m_search)->SearchData(this, &criteria);
  m_model->EndFill();
  ListModels();
}

void RecordCommands::OnRecordFound(TestRecord* record) {
  // ID 0 is the same test OnRecord uses for a record the store did not keep, so such a record is
  // never listed.
  if (record == nullptr || record->ID == 0) return;
  // The list keeps its own copy, owned by m_RowRecords under the row just appended.
  auto copy = std::make_unique<TestRecord>(*record);
  const int row = FillRow(copy.get(), -1);
  m_listedIds.insert(copy->ID);
  m_RowRecords[row] = std::move(copy);
}

void RecordCommands::OnImportedRecord(TestRecord* record) {
  // A search that ran in between may already list this ID; the delivered copy is then dropped.
  if (m_listedIds.count(record->ID) != 0) return;
  OnRecordFound(record);
}

void RecordCommands::OnRefresh(int) { RunSearch(); }

// Calls of other kinds are ignored. Names come one per call with end 0; the call with end nonzero
// emits every name gathered, sorted byte-wise by the set, with duplicates merged.
void RecordCommands::OnListItem(int emType, const char* name, int end) {
  if (emType != LookupMachineType) return;
  if (end == 0) {
    if (name != nullptr) m_ModelNames.insert(name);
    return;
  }
  QStringList names;
  for (const std::string& model : m_ModelNames) names << QString::fromLocal8Bit(model.c_str());
  emit modelNamesListed(names);
}

void RecordCommands::OnRecord(TestRecord* record) {
  if (record == nullptr) return;
  // Zeroed first, so a nonzero ID afterwards shows the store assigned one.
  record->ID = 0;
  // The record store allows calls from several threads; only OnInserted comes back, which does
  // nothing, so passing this object here is safe on the reader thread.
  AuditSourceScope source(m_audit.get(), AuditSourceInstrument);
  // m_search is bound here: the readers exist only after ConnectLibraries has created it.
  if ((*m_search)->OperaterData != nullptr) (*m_search)->OperaterData(this, record);
  if (record->ID == 0) return;  // not stored: it would not be listed either
  // Only a copy is pushed; the row is appended when the hand-off delivers it.
  m_handOff->Push(*record);
}

StoreOutcome RecordCommands::OnResult(TestRecord* record) {
  if (record == nullptr) return StoreOutcome::Failed;
  if (m_addIfNew == nullptr) {  // a record store without the check adds every result
    OnRecord(record);
    // Example: the store assigns ID 42, giving Added; it leaves ID 0, giving Failed.
    return record->ID != 0 ? StoreOutcome::Added : StoreOutcome::Failed;
  }
  record->ID = 0;
  AuditSourceScope source(m_audit.get(), AuditSourceInstrument);
  const int outcome = m_addIfNew(record);
  // The push depends only on the ID, not on the outcome, and any outcome other than AddedNew or
  // AlreadyStored counts as Failed.
  if (record->ID != 0) m_handOff->Push(*record);  // listed unless it is listed already
  switch (outcome) {
    case AddedNew: return StoreOutcome::Added;
    case AlreadyStored: return StoreOutcome::AlreadyStored;
    default: return StoreOutcome::Failed;
  }
}

void RecordCommands::OnProgress(const char* productId, int index, int total) {
  // ReadStatus keeps the counts; its text reaches the window through the queued callback set in
  // the constructor.
  m_readStatus.OnProgress(productId, index, total);
}

void RecordCommands::OnReadEnded(const ReadSummary& summary) { m_readStatus.OnReadEnded(summary); }

void RecordCommands::Rebuild() {
  // The map is swapped out first, so FillRow appends to an empty model while the old map is walked
  // in ascending row order. Example: rows 0, 2 and 5 remain after a delete; they become rows 0, 1
  // and 2 with the same copies and IDs.
  std::map<int, std::unique_ptr<TestRecord>> old;
  old.swap(m_RowRecords);
  m_model->BeginFill();
  m_model->Clear();
  for (auto& entry : old) {
    const int row = FillRow(entry.second.get(), -1);
    m_RowRecords[row] = std::move(entry.second);
  }
  m_model->EndFill();
}

// ---- Context menu of the list ----

void RecordCommands::OnSelectAll() {
  for (int row = 0; row < m_model->rowCount(); ++row) m_model->SetChecked(row, true);
}

void RecordCommands::OnDeselectAll() {
  for (int row = 0; row < m_model->rowCount(); ++row) {
    // Each row's check is inverted: checked rows become unchecked and unchecked rows checked.
    m_model->SetChecked(row, !m_model->IsChecked(row));
  }
}

void RecordCommands::OnCancelChecks() {
  for (int row = 0; row < m_model->rowCount(); ++row) m_model->SetChecked(row, false);
}

// ---- System menu ----

void RecordCommands::OnAutoImport() {
  ConnectLibraries();
  std::vector<std::string> started;
  for (HidRead* reader : {m_reader0201.get(), m_reader0101.get()}) {
    // Only readers whose Start returns true are reported to ReadStatus; an empty list is reported
    // when neither starts.
    if (reader != nullptr && reader->Start()) started.push_back(reader->ProductId());
  }
  m_readStatus.ImportStarted(started);
}

void RecordCommands::OnLoaclImport() {
  ConnectLibraries();
  // While an import or export runs, a second one is refused.
  if (m_busy) {
    ShowMessage(m_window, texts::Tr(texts::kBusy));
    return;
  }
  const QStringList files =
      UserPrompt::Current().OpenFiles(m_window, texts::Tr(texts::kOpenFileFilter));
  if (files.isEmpty()) return;
  // Only the first chosen file is imported.
  const QString path = files.first();
  if (path.isEmpty()) {
    ShowMessage(m_window, texts::Tr(texts::kRechooseFile));
    return;
  }
  if (!m_exporter->HasImport()) {
    ShowMessage(m_window, texts::Tr(texts::kSheetworkMissing));
    return;
  }
  // A library with the preview entry always takes the preview path; the plain Import below runs
  // only without it.
  if (m_exporter->HasImportWithPreview()) {
    ImportWithPreview(path);
    return;
  }
  const std::string narrow = recordtext::ToNarrow(path);
  int rows = 0;
  // The job captures rows and narrow by reference, so it relies on RunWithProgress finishing the
  // job before it returns; m_busy keeps Busy() true for that time.
  m_busy = true;
  RunWithProgress(m_window, texts::Tr(texts::kImporting),
                  [&] {
                    // The audit scope is opened inside the job and names the file as the source of
                    // the rows the import writes.
                    AuditSourceScope source(m_audit.get(), AuditSourceImport, narrow.c_str());
                    rows = m_exporter->Import(narrow.c_str());
                  });
  m_busy = false;
  // Any count above zero is reported as done and the list is searched again; zero or less reports
  // that nothing was imported.
  if (rows > 0) {
    ShowMessage(m_window, texts::Tr(texts::kImportDone));
    RunSearch();
  } else {
    ShowMessage(m_window, texts::Tr(texts::kImportNothing).arg(path));
  }
}

void RecordCommands::ImportWithPreview(const QString& path) {
  const std::string narrow = recordtext::ToNarrow(path);
  m_busy = true;
  // The first pass only collects what the preview dialog shows, limited to its row and skip
  // counts.
  ImportRowCollector preview(ImportPreviewDialog::kShownRows, ImportPreviewDialog::kShownSkips);
  RunWithProgress(m_window, texts::Tr(texts::kImporting), [&] {
    m_exporter->PreviewImport(narrow.c_str(), &preview, &preview.summary);
  });
  m_busy = false;
  // A failed read or a file without rows ends here, before the dialog opens.
  if (preview.summary.outcome != ImportDone || preview.summary.rowsRead <= 0) {
    ShowMessage(m_window, texts::Tr(texts::kImportNothing).arg(path));
    return;
  }
  {
    // The dialog lives in its own block, so it is destroyed before the second pass starts.
    ImportPreviewDialog dialog(path, preview, m_window);
    if (UserPrompt::Current().RunDialog(&dialog) != QDialog::Accepted) return;
  }

  JobProgress progress;
  // The second pass keeps no rows, keeps skips up to the summary's count, and reports to progress,
  // which the progress dialog watches.
  ImportRowCollector imported(0, importtext::kSummarySkips, &progress);
  m_busy = true;
  RunWithProgress(m_window, texts::Tr(texts::kImporting), &progress, [&] {
    AuditSourceScope source(m_audit.get(), AuditSourceImport, narrow.c_str());
    m_exporter->ImportWithProgress(narrow.c_str(), &imported, &imported.summary);
  });
  m_busy = false;
  const ImportSummary& summary = imported.summary;
  if (summary.outcome != ImportDone) {
    ShowMessage(m_window, importtext::Failure(summary, path));
    return;
  }
  ShowMessage(m_window, importtext::Summary(summary, imported.skips));
  // Dates are widened only when something was stored and both times are present; the search
  // afterwards then lists the new records.
  if (summary.stored > 0) {
    // The stored form "yyyy/MM/dd HH:mm:ss" starts with the day the date pickers show.
    const QString first = DayOf(summary.firstTime);
    const QString last = DayOf(summary.lastTime);
    if (m_coverDates && !first.isEmpty() && !last.isEmpty()) m_coverDates(first, last);
    RunSearch();
  }
}

void RecordCommands::OnManuaImport() {
  ShowMessage(m_window, texts::Tr(texts::kNotSupported), texts::Tr(texts::kAlert));
}

// ---- Report menu ----

void RecordCommands::OnCreateReport() {
  ShowMessage(m_window, texts::Tr(texts::kNotSupported), texts::Tr(texts::kAlert));
}

void RecordCommands::OnMakeReport() {
  ConnectLibraries();
  if (m_busy) {
    ShowMessage(m_window, texts::Tr(texts::kBusy));
    return;
  }
  std::vector<TestRecord> records;
  for (int row = 0; row < m_model->rowCount(); ++row) {
    if (!m_model->IsChecked(row)) continue;
    auto found = m_RowRecords.find(row);
    // A checked row without a copy is skipped; records keep list order.
    if (found != m_RowRecords.end()) records.push_back(*found->second);
  }
  // ReportCommand sets and clears m_busy itself.
  ReportCommand::Run(m_window, records, *m_exporter, m_busy);
}

void RecordCommands::OnInnerTemplate() {
  // FilePathText is taken as a folder ending in a separator, since "inner/" is appended directly.
  const QString folder =
      QString::fromLocal8Bit(vorlix::Tools().FilePathText().c_str()) + "inner/";
  // absolutePath drops the trailing slash, so one is put back.
  UserPrompt::Current().OpenFolder(QDir(folder).absolutePath() + "/");
}

// ---- Datamanager menu ----

void RecordCommands::OnEdit() {
  if (m_model->rowCount() == 0) {
    ShowMessage(m_window, texts::Tr(texts::kNoData));
    return;
  }
  // -1 from the default source means no row is selected.
  const int row = m_selectedRow();
  if (row < 0) {
    ShowMessage(m_window, texts::Tr(texts::kSpecifyRevise));
    return;
  }
  // Deliveries wait while the dialog is open, so the list and m_RowRecords do not change under it.
  HoldDeliveries hold(*m_handOff);
  auto found = m_RowRecords.find(row);
  // A selected row without a copy does nothing.
  if (found == m_RowRecords.end()) return;
  TestRecord* copy = found->second.get();

  COperateDataDlg dialog(m_window);
  dialog.m_title = texts::Tr(texts::kEditTitle);
  dialog.m_ID = QString::number(copy->ID);
  dialog.m_Analyte = recordtext::FromField(copy->Analyte);
  dialog.m_MachineType = recordtext::FromField(copy->MachineType);
  dialog.m_SampleType = recordtext::FromField(copy->SampleType);
  dialog.m_SampleNum = recordtext::FromField(copy->SampleNum);
  dialog.m_SampleSource = recordtext::FromField(copy->SampleSource);
  dialog.m_CheckData = recordtext::FromField(copy->CheckData);
  dialog.m_Unit = recordtext::FromField(copy->Unit);
  dialog.m_CheckTime = recordtext::FromField(copy->CheckTime);
  {
    AuditSourceScope source(m_audit.get(), AuditSourceEditor);
    UserPrompt::Current().RunDialog(&dialog);
  }

  // The copy takes the dialog's texts whatever the dialog returned, and its row is rewritten in
  // place.
  recordtext::ToField(copy->Analyte, dialog.m_Analyte);
  recordtext::ToField(copy->MachineType, dialog.m_MachineType);
  recordtext::ToField(copy->SampleType, dialog.m_SampleType);
  recordtext::ToField(copy->SampleNum, dialog.m_SampleNum);
  recordtext::ToField(copy->SampleSource, dialog.m_SampleSource);
  recordtext::ToField(copy->CheckData, dialog.m_CheckData);
  recordtext::ToField(copy->Unit, dialog.m_Unit);
  recordtext::ToField(copy->CheckTime, dialog.m_CheckTime);
  FillRow(copy, row);
}

void RecordCommands::OnDelete() {
  ConnectLibraries();
  if (m_model->rowCount() == 0) {
    ShowMessage(m_window, texts::Tr(texts::kNoData));
    return;
  }
  // Held from before the question, so no delivered row joins the list while the checks are read.
  HoldDeliveries hold(*m_handOff);
  if (UserPrompt::Current().Message(m_window, texts::Tr(texts::kDeleteQuestion), QString(),
                                    UserPrompt::ButtonsYesNo) != UserPrompt::AnswerYes) {
    return;
  }
  bool checkedFound = false;
  for (int row = 0; row < m_model->rowCount(); ++row) {
    if (!m_model->IsChecked(row)) continue;
    checkedFound = true;
    auto found = m_RowRecords.find(row);
    if (found == m_RowRecords.end()) continue;
    TestRecord deletion = {};
    // Only the ID is set in the record passed to OperaterData.
    deletion.ID = found->second->ID;
    if ((*m_search)->OperaterData != nullptr) (*m_search)->OperaterData(this, &deletion);
    // The ID leaves m_listedIds too, so a later delivery of the same record would be listed again.
    m_listedIds.erase(deletion.ID);
    m_RowRecords.erase(found);
  }
  if (checkedFound) {
    // Rebuild closes the gaps the erased copies left in the row numbers.
    Rebuild();
  } else {
    ShowMessage(m_window, texts::Tr(texts::kChooseDelete));
  }
}

void RecordCommands::OnAnalyteReplace() {
  ConnectLibraries();
  if (m_model->rowCount() == 0) {
    ShowMessage(m_window, texts::Tr(texts::kNoData));
    return;
  }
  HoldDeliveries hold(*m_handOff);
  ReName dialog(m_window);
  UserPrompt::Current().RunDialog(&dialog);
  // Names equal as local 8-bit bytes do nothing, before any record is touched.
  if (dialog.m_newName.toLocal8Bit() == dialog.m_oldName.toLocal8Bit()) return;

  AuditSourceScope source(m_audit.get(), AuditSourceItemRename);
  bool checkedFound = false;
  for (int row = 0; row < m_model->rowCount(); ++row) {
    if (!m_model->IsChecked(row)) continue;
    checkedFound = true;
    auto found = m_RowRecords.find(row);
    if (found == m_RowRecords.end()) continue;
    TestRecord* copy = found->second.get();
    // The listed copy takes the new name first; the update then carries only the ID and the
    // Analyte field copied byte for byte from it.
    recordtext::ToField(copy->Analyte, dialog.m_newName);
    TestRecord update = {};
    update.ID = copy->ID;
    memcpy(update.Analyte, copy->Analyte, sizeof(update.Analyte));
    if ((*m_search)->OperaterData != nullptr) (*m_search)->OperaterData(this, &update);
  }
  if (checkedFound) {
    Rebuild();
  } else {
    ShowMessage(m_window, texts::Tr(texts::kNoDataSelected));
  }
}

QString RecordCommands::ChooseExportPath(const QString& folder) {
  QString name;
  // The loop ends only by returning: a name that is free, a yes to replace, or a cancel after the
  // first round. A cancel in the first round still goes on with the dialog's name.
  for (bool first = true;; first = false) {
    CSetExportName nameDialog(m_window);
    if (!first) nameDialog.m_name = name;
    const int answer = UserPrompt::Current().RunDialog(&nameDialog);
    // Cancel keeps the proposed name; after the user declined to replace a file, it means
    // giving up instead, since the kept name is the file's.
    if (!first && answer != QDialog::Accepted) return QString();
    name = nameDialog.m_name;
    // Example: name "A" in folder F gives "F/ExportData A.xls".
    const QString path = folder + "/" + "ExportData " + name + ".xls";
    if (!QFileInfo::exists(path)) return path;
    const QString question = texts::Tr(texts::kReplaceQuestion).arg(QFileInfo(path).fileName());
    if (UserPrompt::Current().Message(m_window, question, QString(), UserPrompt::ButtonsYesNo) ==
        UserPrompt::AnswerYes) {
      return path;
    }
  }
}

void RecordCommands::OnExport() {
  ConnectLibraries();
  if (m_busy) {
    ShowMessage(m_window, texts::Tr(texts::kBusy));
    return;
  }
  const QString errorCaption = texts::Tr(texts::kErrorTips);
  if (m_model->rowCount() == 0) {
    ShowMessage(m_window, texts::Tr(texts::kNoData), errorCaption);
    return;
  }
  std::vector<TestRecord> records;
  bool checkedFound = false;
  for (int row = 0; row < m_model->rowCount(); ++row) {
    if (!m_model->IsChecked(row)) continue;
    checkedFound = true;
    auto found = m_RowRecords.find(row);
    if (found != m_RowRecords.end()) records.push_back(*found->second);
  }
  if (!checkedFound) {
    ShowMessage(m_window, texts::Tr(texts::kExportNoneChecked), errorCaption);
    return;
  }
  // The limit counts the records that have copies, not every checked row.
  if (records.size() > static_cast<size_t>(kMaxExportRows)) {
    ShowMessage(m_window,
                texts::Tr(texts::kExportTooMany).arg(records.size()).arg(kMaxExportRows),
                errorCaption);
    return;
  }
  if (!m_exporter->HasExport()) {
    ShowMessage(m_window, texts::Tr(texts::kSheetworkMissing), errorCaption);
    return;
  }
  const QString folder = UserPrompt::Current().ChooseFolder(texts::Tr(texts::kChoosePath));
  // An empty folder means the user cancelled; nothing is shown.
  if (folder.isEmpty()) return;
  const QString path = ChooseExportPath(folder);
  if (path.isEmpty()) return;

  const std::string narrow = recordtext::ToNarrow(path);
  bool saved = false;
  m_busy = true;
  RunWithProgress(m_window, texts::Tr(texts::kExporting).arg(records.size()), [&] {
    saved = m_exporter->ExportRecords(records.data(), static_cast<int>(records.size()),
                                     narrow.c_str());
  });
  m_busy = false;
  // Success needs both the library's answer and the file on disk.
  if (saved && QFileInfo::exists(path)) {
    ShowMessage(m_window, texts::Tr(texts::kExportDone));
    UserPrompt::Current().ShowFile(path);
  } else {
    ShowMessage(m_window, texts::Tr(texts::kExportFailed).arg(path), errorCaption);
  }
}
