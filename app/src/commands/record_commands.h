// RecordCommands: what the program does with its records: searches, the commands of the System,
// Datamanager and Report menus and of the list's context menu, and the records that the two
// device readers deliver. It owns the list's rows (RecordListModel), the index m_RowRecords that
// ties each row to its record, the library clients and the device readers.
//
// It never reaches into a widget: the main window hands it the panel's criteria and the list's
// selected row through two source functions (tests give their own), questions, messages and file
// choosers go through UserPrompt::Current(), and the model tells the list what changed. The
// window given at construction only parents the dialogs and the busy dialog.
//
// Threading: everything runs on the window thread except IHidReadCallback's operations, which the
// two device readers call on their own threads. OnResult stores the record through the record
// store on the reader thread (unless it is stored already) and hands a copy to the window thread
// (RecordHandOff) without waiting; the row is appended there. Reading progress and the presence
// of the instrument models reach the window thread as queued signals. So the rows and m_RowRecords are only ever changed by the
// window thread, and commands that rewrite rows hold deliveries while they run.
//
// Ownership: m_RowRecords owns its record copies. The readers are stopped and joined first when
// the object is destroyed.
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>

#include "clients/data_exporter.h"
#include "read_status.h"
#include "search/search_criteria.h"
#include "vorlix/callbacks.h"
#include "vorlix/hid_read_callback.h"
#include "vorlix/recstore_client.h"

class AuditClient;
class HidRead;
class InstrumentPresence;
class QWidget;
class RecordHandOff;
class RecordListModel;

class RecordCommands : public QObject,
                       public DataCallBack,
                       public LoadInitCallBack,
                       public IHidReadCallback {
  Q_OBJECT

 public:
  // `window` parents the dialogs the commands open; may be null.
  explicit RecordCommands(QWidget* window = nullptr);
  ~RecordCommands() override;

  // Where searches take their criteria (default: empty texts) and Edit its row (default: -1).
  void SetCriteriaSource(std::function<PanelTexts()> source) { m_criteria = std::move(source); }
  void SetSelectionSource(std::function<int()> source) { m_selectedRow = std::move(source); }
  // Widens the criteria's date range to cover the two days ("yyyy/MM/dd"), so that a search
  // lists records just imported (default: does nothing).
  void SetDateRangeCover(std::function<void(const QString& first, const QString& last)> cover) {
    m_coverDates = std::move(cover);
  }

  // Binds the record store and spreadsheet clients, creates the two device readers and asks for
  // the model list. Done once; the program does it right after the main window's first paint,
  // since the record store's first keyed database open is slow, and every command that needs a
  // library makes sure it has happened.
  void ConnectLibraries();

  // Writes `record` into the list: row -1 appends a row numbered (row count + 1). Returns the
  // row written.
  int FillRow(const TestRecord* record, int row);
  // Search: rebuilds the list from the record store's answer to the current criteria, then asks
  // for the model list again. A comparison that cannot be searched is reported; the list stays.
  void RunSearch();

  // Commands of the menus and toolbar.
  void OnAutoImport();
  void OnLoaclImport();
  void OnManuaImport();
  void OnEdit();
  void OnDelete();
  void OnAnalyteReplace();
  void OnExport();
  void OnCreateReport();
  // "Make report…": a report of the checked rows (ReportCommand).
  void OnMakeReport();
  void OnInnerTemplate();
  // Context menu of the list.
  void OnSelectAll();
  void OnDeselectAll();
  void OnCancelChecks();

  // True while an import or export runs; the window then must not close.
  bool Busy() const { return m_busy; }

  // DataCallBack.
  void OnRecordFound(TestRecord* record) override;
  void OnRefresh(int arg) override;
  // LoadInitCallBack: instrument model names (kind 5).
  void OnListItem(int emType, const char* name, int end) override;
  // IHidReadCallback, on a device reader's thread. A result equal to a stored record is not
  // stored again (it is listed if it is not yet).
  void OnRecord(TestRecord* record) override;
  StoreOutcome OnResult(TestRecord* record) override;
  void OnProgress(const char* productId, int index, int total) override;
  void OnReadEnded(const ReadSummary& summary) override;

  RecordListModel* Model() const { return m_model; }
  const std::map<int, std::unique_ptr<TestRecord>>& RowRecords() const { return m_RowRecords; }
  const std::set<std::string>& ModelNames() const { return m_ModelNames; }
  RecordHandOff& HandOff() const { return *m_handOff; }
  HidRead* FirstReader() const { return m_reader0201.get(); }
  HidRead* SecondReader() const { return m_reader0101.get(); }
  vorlix::RecstoreClient& SearchStore();
  DataExporter& Exporter();

 signals:
  // Every model name known so far, byte-wise ascending, after each model list.
  void modelNamesListed(const QStringList& names);
  // The status text of instrument reading ("Reading instrument 0201: 12 of 36", ...), and of
  // the instrument models attached ("Instrument 0201 attached", ...), on the window thread.
  void readStatusChanged(const QString& text);
  void presenceChanged(const QString& text);

 private:
  // Deletes all rows and appends every record copy again in ascending key order; the rows and
  // keys are numbered from the first row on.
  void Rebuild();
  // A record read from the instrument, on the window thread. A search that ran after the record
  // was stored but before it arrived here already lists it; it is then not listed twice.
  void OnImportedRecord(TestRecord* record);
  // Asks the lookup store for the model names, logging the call as the program always has.
  void ListModels();
  // Asks for the export file's name until the user keeps a new name or agrees to replace the
  // file; empty when the user gave up. `folder` ends without a slash.
  QString ChooseExportPath(const QString& folder);
  // LoaclImport with a preview the user confirms, a cancellable progress dialog and a summary.
  void ImportWithPreview(const QString& path);

  QWidget* m_window;
  std::function<PanelTexts()> m_criteria;
  std::function<int()> m_selectedRow;
  std::function<void(const QString&, const QString&)> m_coverDates;
  std::unique_ptr<vorlix::RecstoreClient> m_search;  // searches and record operations
  std::unique_ptr<DataExporter> m_exporter;  // spreadsheet export and import
  std::unique_ptr<vorlix::RecstoreClient> m_lookup;  // the model list
  std::unique_ptr<AuditClient> m_audit;      // names the source of each change in the trail
  RecordListModel* m_model;                  // child object
  std::map<int, std::unique_ptr<TestRecord>> m_RowRecords;  // list row -> owned copy
  std::set<std::string> m_ModelNames;                         // byte-wise ascending
  std::unordered_set<int> m_listedIds;  // the IDs of m_RowRecords' records
  RecordHandOff* m_handOff;             // child object; outlives the readers
  std::unique_ptr<HidRead> m_reader0201;
  std::unique_ptr<HidRead> m_reader0101;
  decltype(&::AddDataIfNew) m_addIfNew = nullptr;  // from m_search's library
  ReadStatus m_readStatus;                          // fed by the reader threads
  std::unique_ptr<InstrumentPresence> m_presence;
  bool m_busy = false;
};
