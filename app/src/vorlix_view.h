// CVorlixView: the program's only view (form 101): the search panel above the record list, the
// index m_RowRecords that ties each list row to its record, and the commands of the System,
// Datamanager and Report menus.
//
// Threading: everything runs on the window thread except IHidReadCallback::OnRecord, which the
// two device readers call on their own threads. OnRecord stores the record through the record
// store on the reader thread and hands a copy to the window thread (RecordHandOff) without
// waiting; the row is appended there. So the list and m_RowRecords are only ever changed by the
// window thread, and commands that rewrite rows hold deliveries while they run.
//
// Ownership: m_RowRecords owns its record copies. The view owns its library clients and the
// device readers, which it stops and joins first when it is destroyed.
#pragma once

#include <QWidget>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>

#include "data_exporter.h"
#include "vorlix/callbacks.h"
#include "vorlix/hid_read_callback.h"
#include "vorlix/recstore_client.h"

class CSearchEdit;
class HidRead;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class RecordHandOff;
class RecordListModel;
struct PanelTexts;

class CVorlixView : public QWidget,
                    public DataCallBack,
                    public LoadInitCallBack,
                    public IHidReadCallback {
  Q_OBJECT

 public:
  explicit CVorlixView(QWidget* parent = nullptr);
  ~CVorlixView() override;

  // The form's designed size in pixels (628 x 200 dialog units).
  QSize FormSize() const;

  // Once, after the frame has laid out its bars: SetUpForm, then ConnectLibraries.
  void OnInitialUpdate();
  // The list's styles and columns, the date pickers, the completion edits' kinds; needs no
  // library.
  void SetUpForm();
  // Binds the record store and spreadsheet clients, creates the two device readers and fills the
  // model box. Done once; the program does it right after the
  // main window's first paint, since the record store's first keyed database open is slow, and
  // every command that needs a library makes sure it has happened.
  void ConnectLibraries();

  // Writes `record` into the list: row -1 appends a row numbered (row count + 1). Returns the
  // row written.
  int FillRow(const TestRecord* record, int row);
  // The Search button: rebuilds the list from the record store's answer to the panel's criteria.
  void RunSearch();
  // The Reset button: empties the criteria fields; the list stays as it is.
  void Reset();
  // The panel's current criteria texts.
  PanelTexts CurrentPanelTexts() const;

  // Commands.
  void OnAutoImport();
  void OnLoaclImport();
  void OnManuaImport();
  void OnEdit();
  void OnDelete();
  void OnAnalyteReplace();
  void OnExport();
  void OnCreateReport();
  void OnInnerTemplate();
  // Context menu of the list.
  void OnSelectAll();
  void OnDeselectAll();
  void OnCancelChecks();
  // Hides both completion popups (the main window moved).
  void HidePopups();

  // True while an import or export runs; the window then must not close.
  bool Busy() const { return m_busy; }

  // DataCallBack.
  void OnRecordFound(TestRecord* record) override;
  void OnRefresh(int arg) override;
  // LoadInitCallBack: instrument model names (kind 5) for the model box.
  void OnListItem(int emType, const char* name, int end) override;
  // IHidReadCallback, on a device reader's thread.
  void OnRecord(TestRecord* record) override;

  // Parts, for the frame and for tests.
  QTableView* List() const { return m_list; }
  RecordListModel* Model() const { return m_model; }
  QMenu* ContextMenu() const { return m_contextMenu; }
  const std::map<int, std::unique_ptr<TestRecord>>& RowRecords() const { return m_RowRecords; }
  const std::set<std::string>& ModelNames() const { return m_ModelNames; }
  RecordHandOff& HandOff() const { return *m_handOff; }
  CSearchEdit* ItemEdit() const { return m_itemEdit; }
  CSearchEdit* SampleNumEdit() const { return m_sampleNumEdit; }
  QComboBox* ModelBox() const { return m_modelBox; }
  QDateEdit* DateFrom() const { return m_dateFrom; }
  QDateEdit* DateTo() const { return m_dateTo; }
  QComboBox* OperatorBox() const { return m_operatorBox; }
  QLineEdit* ValueEdit() const { return m_valueEdit; }
  HidRead* FirstReader() const { return m_reader0201.get(); }
  HidRead* SecondReader() const { return m_reader0101.get(); }
  Recstore& SearchStore();
  DataExporter& Exporter();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The selected row, or -1.
  int SelectedRow() const;
  // Deletes all rows and appends every record copy again in ascending key order; the rows and
  // keys are numbered from the first row on.
  void Rebuild();
  void ShowContextMenu(const QPoint& position);
  // A record read from the instrument, on the window thread. A search that ran after the record
  // was stored but before it arrived here already lists it; it is then not listed twice.
  void OnImportedRecord(TestRecord* record);

  std::unique_ptr<Recstore> m_search;        // searches and record operations
  std::unique_ptr<DataExporter> m_exporter;  // spreadsheet export and import
  CSearchEdit* m_itemEdit;
  CSearchEdit* m_sampleNumEdit;
  QComboBox* m_modelBox;
  QDateEdit* m_dateFrom;
  QDateEdit* m_dateTo;
  QComboBox* m_operatorBox;
  QLineEdit* m_valueEdit;
  QTableView* m_list;
  RecordListModel* m_model;
  QMenu* m_contextMenu;
  std::map<int, std::unique_ptr<TestRecord>> m_RowRecords;  // list row -> owned copy
  std::set<std::string> m_ModelNames;                         // byte-wise ascending
  std::unordered_set<int> m_listedIds;  // the IDs of m_RowRecords' records
  std::unique_ptr<Recstore> m_lookup;        // the model list
  RecordHandOff* m_handOff;  // child object; outlives the readers
  std::unique_ptr<HidRead> m_reader0201;
  std::unique_ptr<HidRead> m_reader0101;
  bool m_busy = false;
};
