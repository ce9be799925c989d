/*
 * Builds the program's record view: a search panel whose controls are placed from dialog-unit
 * template positions, a table backed by RecordListModel, and a context menu for its check boxes.
 * The library clients and the two device readers are created lazily by ConnectLibraries, which
 * every command that needs them calls first. A search clears the list, and the record store
 * reports each hit through OnRecordFound, which appends a row and keeps an owned copy in
 * m_RowRecords under that row number. Reader threads store new records in OnRecord and pass them
 * to RecordHandOff, which delivers them to OnImportedRecord on the window thread. Edit, delete and
 * rename map checked or selected rows back to their copies while deliveries are held; delete and
 * rename then renumber everything with Rebuild.
 */
#include "vorlix_view.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTableView>

#include <cstdint>
#include <cstring>
#include <vector>

#include "dialog_units.h"
#include "hid_read.h"
#include "long_job.h"
#include "operate_data_dlg.h"
#include "record_hand_off.h"
#include "record_list_model.h"
#include "record_text.h"
#include "rename_dlg.h"
#include "search_criteria.h"
#include "search_edit.h"
#include "set_export_name.h"
#include "texts.h"
#include "user_prompt.h"
#include "vorlix/log_table.h"
#include "vorlix/tool_table.h"

namespace {

// The list's top edge and the panel's height, in pixels.
constexpr int kListTop = 100;
// Rows one sheet of an export workbook can take below its heading row.
constexpr int kMaxExportRows = 65535;
// The date format of the search panel and of the criteria.
constexpr char kDateFormat[] = "yyyy/MM/dd";

// The function pointer's address as an int, used only in the log line; a missing entry point logs
// as 0.
int InitDataAsNumber(const Recstore& store) {
  return static_cast<int>(reinterpret_cast<intptr_t>(store.m_InitData));
}

// Inserts `text` into a sorted combo box at its byte-wise place.
void AddSorted(QComboBox* box, const QString& text) {
  // Comparison is on local 8-bit bytes, not on locale order, and the scan stops at the first item
  // not less than the text. For example, with items "<" and ">", inserting "=" (byte 0x3D) stops
  // at index 1.
  const QByteArray bytes = text.toLocal8Bit();
  int at = 0;
  while (at < box->count() && box->itemText(at).toLocal8Bit() < bytes) ++at;
  box->insertItem(at, text);
}

}  // namespace

CVorlixView::CVorlixView(QWidget* parent) : QWidget(parent) {
  setObjectName("101");
  // Converts the template's dialog units to pixels for the current font, so every Place call below
  // scales with it.
  DialogUnits du(font());

  m_itemEdit = new CSearchEdit(this);
  m_itemEdit->setObjectName("1001");
  m_sampleNumEdit = new CSearchEdit(this);
  m_sampleNumEdit->setObjectName("1003");
  m_modelBox = new QComboBox(this);
  m_modelBox->setObjectName("1005");
  m_modelBox->setEditable(true);
  // The typed text is read as a criterion but is never added to the items.
  m_modelBox->setInsertPolicy(QComboBox::NoInsert);
  m_dateFrom = new QDateEdit(this);
  m_dateFrom->setObjectName("1007");
  m_dateTo = new QDateEdit(this);
  m_dateTo->setObjectName("1009");
  m_operatorBox = new QComboBox(this);
  m_operatorBox->setObjectName("1011");
  m_operatorBox->setEditable(true);
  m_operatorBox->setInsertPolicy(QComboBox::NoInsert);
  m_valueEdit = new QLineEdit(this);
  m_valueEdit->setObjectName("1012");

  // Parented to the view, so Qt deletes it with the view.
  m_model = new RecordListModel(this);
  m_list = new QTableView(this);
  m_list->setObjectName("1015");
  m_list->setModel(m_model);

  auto* search = new QPushButton("Search", this);
  search->setObjectName("1013");
  auto* reset = new QPushButton("Reset", this);
  reset->setObjectName("1014");
  struct LabelSpec {
    const char* id;
    const char* text;
    int x, y, w, h;
  };
  // Each entry gives the label's identifier, its text, then its dialog-unit rectangle (left, top,
  // width, height).
  const LabelSpec labels[] = {{"1000", "Item", 3, 9, 14, 8},
                              {"1002", "Sample index", 89, 9, 42, 8},
                              {"1004", "Model", 445, 38, 19, 8},
                              {"1006", "Testing time", 0, 29, 40, 8},
                              {"1008", "TO", 119, 29, 11, 8},
                              {"1010", "Testing record\t", 254, 8, 47, 8}};
  for (const LabelSpec& spec : labels) {
    // The tab that ends the "Testing record" text is shown as a blank.
    auto* label = new QLabel(QString::fromLatin1(spec.text).replace('\t', ' '), this);
    label->setObjectName(spec.id);
    label->setAccessibleName(spec.text);
    du.Place(label, spec.x, spec.y, spec.w, spec.h);
    // Fonts wider than the template's keep the whole text visible; the templates leave room
    // between a label and the control after it.
    label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
    // The model label is hidden together with m_modelBox. The box still exists, receives model
    // names and feeds its text into CurrentPanelTexts.
    if (strcmp(spec.id, "1004") == 0) label->hide();
  }

  // Template positions (dialog units: left, top, width, height).
  du.Place(search, 298, 27, 30, 14);
  // The list is placed here only as a start; resizeEvent sets its real geometry below the panel.
  du.Place(m_list, 0, 50, 622, 147);
  du.Place(m_itemEdit, 19, 6, 66, 14);
  du.Place(m_sampleNumEdit, 135, 6, 96, 14);
  du.Place(m_modelBox, 467, 35, 48, 14);
  du.Place(m_dateFrom, 55, 27, 53, 14);
  du.Place(m_dateTo, 141, 27, 53, 14);
  du.Place(m_operatorBox, 305, 7, 27, 14);
  du.Place(m_valueEdit, 343, 6, 40, 14);
  du.Place(reset, 341, 27, 30, 14);
  m_modelBox->hide();

  for (const char* op : kCompareOperators) AddSorted(m_operatorBox, QString::fromLatin1(op));
  // No operator is preselected; otherwise an editable box would show its first item and the
  // criteria would start with a comparison.
  m_operatorBox->setCurrentIndex(-1);
  m_operatorBox->setEditText(QString());
  for (QDateEdit* picker : {m_dateFrom, m_dateTo}) {
    picker->setDisplayFormat(kDateFormat);
    picker->setCalendarPopup(true);
    picker->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Widened to the size hint so the yyyy/MM/dd text and the popup button both fit.
    picker->resize(std::max(picker->width(), picker->sizeHint().width()), picker->height());
  }

  m_contextMenu = new QMenu(this);
  m_contextMenu->setObjectName("313");
  m_contextMenu->addAction(texts::kSelectAll, this, &CVorlixView::OnSelectAll)->setObjectName("32781");
  m_contextMenu->addAction(texts::kDeselectAll, this, &CVorlixView::OnDeselectAll)->setObjectName("32782");
  m_contextMenu->addAction(texts::kCancelChecks, this, &CVorlixView::OnCancelChecks)->setObjectName("32783");

  // Tab order is the template's; the Search button, first in it, has the focus at start-up (so no
  // completion popup opens by itself).
  QWidget* order[] = {search,  m_list,   m_itemEdit,    m_sampleNumEdit, m_modelBox,
                      m_dateFrom, m_dateTo, m_operatorBox, m_valueEdit,    reset};
  // Links each widget to the one before it: ten widgets give nine setTabOrder calls.
  for (size_t i = 1; i < sizeof(order) / sizeof(order[0]); ++i) setTabOrder(order[i - 1], order[i]);
  search->setFocus();

  connect(search, &QPushButton::clicked, this, &CVorlixView::RunSearch);
  connect(reset, &QPushButton::clicked, this, &CVorlixView::Reset);

  // The hand-off is a child of the view; each record it delivers goes to OnImportedRecord on the
  // window thread.
  m_handOff = new RecordHandOff([this](TestRecord* record) { OnImportedRecord(record); }, this);
}

void CVorlixView::ConnectLibraries() {
  // A non-null m_search marks the work as done, so repeated calls return at once and SearchStore,
  // Exporter and every command may call this freely.
  if (m_search != nullptr) return;
  m_search = std::make_unique<Recstore>();
  m_exporter = std::make_unique<DataExporter>();
  m_lookup = std::make_unique<Recstore>();
  // The readers last: from here on their threads may call OnRecord.
  m_reader0201 = std::make_unique<HidRead>("0201", this);
  m_reader0101 = std::make_unique<HidRead>("0101", this);

  // The names are gathered afresh: m_InitData calls OnListItem once for each name and once more to
  // mark the end.
  m_ModelNames.clear();
  WriteLog(0, "%d %s m_InitData=%d emType=%d!", 118, "Recstore::InitData",
           InitDataAsNumber(*m_lookup), 5);
  // Where the library lacks this entry point, the model box stays empty.
  if (m_lookup->m_InitData != nullptr) m_lookup->m_InitData(this, LookupMachineType);
}

Recstore& CVorlixView::SearchStore() {
  ConnectLibraries();
  return *m_search;
}

DataExporter& CVorlixView::Exporter() {
  ConnectLibraries();
  return *m_exporter;
}

CVorlixView::~CVorlixView() {
  // Stop and join the reader threads before anything they call into goes away.
  m_reader0201.reset();
  m_reader0101.reset();
  m_RowRecords.clear();
}

QSize CVorlixView::FormSize() const {
  DialogUnits du(font());
  // 628 x 200 dialog units converted through the current font.
  return QSize(du.X(628), du.Y(200));
}

void CVorlixView::OnInitialUpdate() {
  SetUpForm();
  ConnectLibraries();
}

void CVorlixView::SetUpForm() {
  m_list->setShowGrid(true);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setSortingEnabled(false);
  m_list->setWordWrap(false);
  m_list->verticalHeader()->hide();
  // Fixed row heights keep a list of 100,000 rows fast to fill and to scroll.
  m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The row height is the font's line height plus 6 pixels of padding.
  m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
  m_list->horizontalHeader()->setSectionsClickable(false);
  m_list->horizontalHeader()->setHighlightSections(false);
  m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  for (int column = 0; column < RecordListModel::ColumnCount; ++column) {
    m_list->setColumnWidth(column, texts::kColumnWidths[column]);
  }
  // The "No." column holds the check box too; where the style's check box and font need more
  // than its 40 pixels, it is widened so that six-digit row numbers stay readable.
  const int indicator = m_list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_list);
  // For example, an indicator of 13 pixels and 42 pixels for "000000" give 71, which is above 40,
  // so the column becomes 71 pixels wide.
  const int numberWidth = indicator + m_list->fontMetrics().horizontalAdvance("000000") + 16;
  m_list->setColumnWidth(RecordListModel::ColumnNumber,
                         std::max(texts::kColumnWidths[RecordListModel::ColumnNumber], numberWidth));
  // Hover selection: resting the pointer on a row selects it.
  m_list->setMouseTracking(true);
  m_list->viewport()->setMouseTracking(true);
  // entered is emitted only while mouse tracking is on for both the list and its viewport; with
  // single selection, hovering moves the selection.
  connect(m_list, &QAbstractItemView::entered, this, [this](const QModelIndex& index) {
    if (index.isValid()) m_list->selectRow(index.row());
  });
  m_list->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_list, &QWidget::customContextMenuRequested, this, &CVorlixView::ShowContextMenu);

  const QDate today = QDate::currentDate();
  // The search range defaults to the 30 days up to today.
  m_dateFrom->setDate(QDateTime::currentDateTime().addDays(-30).date());
  m_dateTo->setDate(today);

  m_itemEdit->Tie(LookupAnalyte);
  m_sampleNumEdit->Tie(LookupSampleNum);
}

int CVorlixView::FillRow(const TestRecord* record, int row) {
  // Row -1 appends a new row; any other row is overwritten in place, as OnEdit does.
  if (row == -1) row = m_model->AppendRow();
  m_model->SetRowTexts(row, *record);
  return row;
}

PanelTexts CVorlixView::CurrentPanelTexts() const {
  PanelTexts t;
  t.analyte = m_itemEdit->text();
  t.sampleNum = m_sampleNumEdit->text();
  t.machineType = m_modelBox->currentText();
  t.startDate = m_dateFrom->date().toString(kDateFormat);
  t.endDate = m_dateTo->date().toString(kDateFormat);
  t.compareOp = m_operatorBox->currentText();
  t.compareValue = m_valueEdit->text();
  return t;
}

void CVorlixView::RunSearch() {
  ConnectLibraries();
  SearchCriteria criteria;
  // Unusable criteria leave the list and the index untouched.
  if (!BuildCriteria(CurrentPanelTexts(), &criteria)) {
    ShowMessage(this, texts::kBadComparison);
    return;
  }
  // Both are cleared together, so m_listedIds always holds exactly the IDs of m_RowRecords'
  // records.
  m_RowRecords.clear();
  m_listedIds.clear();
  // Hits arrive through OnRecordFound between BeginFill and EndFill.
  m_model->BeginFill();
  m_model->Clear();
  if (m_search->SearchData != nullptr) m_search->SearchData(this, &criteria);
  m_model->EndFill();
  WriteLog(0, "%d %s m_InitData=%d emType=%d!", 118, "Recstore::InitData",
           InitDataAsNumber(*m_lookup), 5);
  // The model names are listed again, so models of newly stored records can appear in the box.
  if (m_lookup->m_InitData != nullptr) m_lookup->m_InitData(this, LookupMachineType);
}

void CVorlixView::Reset() {
  m_itemEdit->clear();
  m_sampleNumEdit->clear();
  m_modelBox->setEditText(QString());
  m_operatorBox->setEditText(QString());
  m_valueEdit->clear();
  m_itemEdit->LoseFocusNotice();
  m_sampleNumEdit->LoseFocusNotice();
}

void CVorlixView::HidePopups() {
  m_itemEdit->HidePopup();
  m_sampleNumEdit->HidePopup();
}

void CVorlixView::OnRecordFound(TestRecord* record) {
  // A record with ID 0 has not been stored and is skipped. The caller's record is copied because
  // the view keeps only records it owns.
  if (record == nullptr || record->ID == 0) return;
  auto copy = std::make_unique<TestRecord>(*record);
  const int row = FillRow(copy.get(), -1);
  m_listedIds.insert(copy->ID);
  m_RowRecords[row] = std::move(copy);
}

void CVorlixView::OnImportedRecord(TestRecord* record) {
  // The record has already been listed by a search that ran after it was stored.
  if (m_listedIds.count(record->ID) != 0) return;
  OnRecordFound(record);
}

void CVorlixView::OnRefresh(int) { RunSearch(); }

void CVorlixView::OnListItem(int emType, const char* name, int end) {
  if (emType != LookupMachineType) return;
  // end == 0 means one more name; the set drops duplicates and keeps byte order. A non-zero end
  // means the list is complete, and the box is merged.
  if (end == 0) {
    if (name != nullptr) m_ModelNames.insert(name);
    return;
  }
  // Adding entries must not change the box's text (an editable box takes its first entry).
  const QString shown = m_modelBox->currentText();
  for (const std::string& model : m_ModelNames) {
    const QString text = QString::fromLocal8Bit(model.c_str());
    if (m_modelBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
      AddSorted(m_modelBox, text);
    }
  }
  if (m_modelBox->currentText() != shown) {
    m_modelBox->setCurrentIndex(m_modelBox->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive));
    m_modelBox->setEditText(shown);
  }
}

void CVorlixView::OnRecord(TestRecord* record) {
  if (record == nullptr) return;
  // The ID is zeroed so that a non-zero ID after OperaterData shows that the store assigned one.
  record->ID = 0;
  // The record store allows calls from several threads; only OnInserted comes back, which does
  // nothing, so passing the view here is safe on the reader thread.
  if (m_search->OperaterData != nullptr) m_search->OperaterData(this, record);
  if (record->ID == 0) return;  // not stored: it would not be listed either
  m_handOff->Push(*record);
}

void CVorlixView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_list != nullptr) {
    // The list fills the width and the height below 100 pixels; std::max keeps the height at 0
    // when the window is shorter than that.
    m_list->setGeometry(0, kListTop, event->size().width(),
                        std::max(0, event->size().height() - kListTop));
  }
}

int CVorlixView::SelectedRow() const {
  const QModelIndexList rows = m_list->selectionModel()->selectedRows();
  // Single selection mode allows at most one selected row.
  return rows.isEmpty() ? -1 : rows.first().row();
}

void CVorlixView::Rebuild() {
  // After the swap, m_RowRecords is empty and is refilled under new keys 0..n-1 in the old key
  // order. For example, rows {0, 2, 5} left after a delete become 0, 1 and 2.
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

void CVorlixView::ShowContextMenu(const QPoint& position) {
  m_contextMenu->popup(m_list->viewport()->mapToGlobal(position));
}

void CVorlixView::OnSelectAll() {
  for (int row = 0; row < m_model->rowCount(); ++row) m_model->SetChecked(row, true);
}

void CVorlixView::OnDeselectAll() {
  for (int row = 0; row < m_model->rowCount(); ++row) {
    // Inverts each row's check: checked rows become unchecked, and unchecked rows become checked.
    m_model->SetChecked(row, !m_model->IsChecked(row));
  }
}

void CVorlixView::OnCancelChecks() {
  for (int row = 0; row < m_model->rowCount(); ++row) m_model->SetChecked(row, false);
}

// ---- Commands of the System, Datamanager and Report menus ----

void CVorlixView::OnAutoImport() {
  ConnectLibraries();
  if (m_reader0201 != nullptr) m_reader0201->Start();
  if (m_reader0101 != nullptr) m_reader0101->Start();
}

void CVorlixView::OnLoaclImport() {
  ConnectLibraries();
  // A second import or export is refused while one runs; the frame also reads Busy before closing.
  if (m_busy) {
    ShowMessage(this, texts::kBusy);
    return;
  }
  const QStringList files = UserPrompt::Current().OpenFiles(this, texts::kOpenFileFilter);
  if (files.isEmpty()) return;
  // Only the first chosen file is imported.
  const QString path = files.first();
  if (path.isEmpty()) {
    ShowMessage(this, texts::kRechooseFile);
    return;
  }
  if (!m_exporter->HasImport()) {
    ShowMessage(this, texts::kSheetworkMissing);
    return;
  }
  // The library takes a narrow char path.
  const std::string narrow = recordtext::ToNarrow(path);
  int rows = 0;
  m_busy = true;
  // The lambda writes rows by reference; m_busy is set around the whole run.
  RunWithProgress(this, texts::kImporting, [&] { rows = m_exporter->Import(narrow.c_str()); });
  m_busy = false;
  // Any positive count is success, and the list is then searched again to show the new records;
  // zero or a negative count reports the path.
  if (rows > 0) {
    ShowMessage(this, texts::kImportDone);
    RunSearch();
  } else {
    ShowMessage(this, QString::fromLatin1(texts::kImportNothing).arg(path));
  }
}

void CVorlixView::OnManuaImport() { ShowMessage(this, texts::kNotSupported, texts::kAlert); }

void CVorlixView::OnCreateReport() { ShowMessage(this, texts::kNotSupported, texts::kAlert); }

void CVorlixView::OnEdit() {
  if (m_model->rowCount() == 0) {
    ShowMessage(this, texts::kNoData);
    return;
  }
  const int row = SelectedRow();
  if (row < 0) {
    ShowMessage(this, texts::kSpecifyRevise);
    return;
  }
  // Holding deliveries stops records from the readers from appending rows while the dialog runs,
  // so the row numbers stay valid.
  HoldDeliveries hold(*m_handOff);
  auto found = m_RowRecords.find(row);
  // A row with no record copy ends the command silently.
  if (found == m_RowRecords.end()) return;
  TestRecord* copy = found->second.get();

  COperateDataDlg dialog(this);
  dialog.m_title = texts::kEditTitle;
  dialog.m_ID = QString::number(copy->ID);
  dialog.m_Analyte = recordtext::FromField(copy->Analyte);
  dialog.m_MachineType = recordtext::FromField(copy->MachineType);
  dialog.m_SampleType = recordtext::FromField(copy->SampleType);
  dialog.m_SampleNum = recordtext::FromField(copy->SampleNum);
  dialog.m_SampleSource = recordtext::FromField(copy->SampleSource);
  dialog.m_CheckData = recordtext::FromField(copy->CheckData);
  dialog.m_Unit = recordtext::FromField(copy->Unit);
  dialog.m_CheckTime = recordtext::FromField(copy->CheckTime);
  // The dialog's answer is not checked. Its fields are copied back into the listed copy and its
  // row only; the record store is not called.
  UserPrompt::Current().RunDialog(&dialog);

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

void CVorlixView::OnDelete() {
  ConnectLibraries();
  if (m_model->rowCount() == 0) {
    ShowMessage(this, texts::kNoData);
    return;
  }
  HoldDeliveries hold(*m_handOff);
  // Any answer but Yes deletes nothing.
  if (UserPrompt::Current().Message(this, texts::kDeleteQuestion, QString(),
                                    UserPrompt::ButtonsYesNo) != UserPrompt::AnswerYes) {
    return;
  }
  bool checkedFound = false;
  // The model keeps its rows until Rebuild, so the row numbers still match the m_RowRecords keys
  // during the loop.
  for (int row = 0; row < m_model->rowCount(); ++row) {
    if (!m_model->IsChecked(row)) continue;
    checkedFound = true;
    auto found = m_RowRecords.find(row);
    if (found == m_RowRecords.end()) continue;
    // The delete request is a zeroed record that carries only the ID.
    TestRecord deletion = {};
    deletion.ID = found->second->ID;
    if (m_search->OperaterData != nullptr) m_search->OperaterData(this, &deletion);
    m_listedIds.erase(deletion.ID);
    m_RowRecords.erase(found);
  }
  if (checkedFound) {
    // Rebuild renumbers the remaining rows and keys from 0.
    Rebuild();
  } else {
    ShowMessage(this, texts::kChooseDelete);
  }
}

void CVorlixView::OnAnalyteReplace() {
  ConnectLibraries();
  if (m_model->rowCount() == 0) {
    ShowMessage(this, texts::kNoData);
    return;
  }
  HoldDeliveries hold(*m_handOff);
  ReName dialog(this);
  UserPrompt::Current().RunDialog(&dialog);
  // When the old and new names have the same bytes, nothing is changed.
  if (dialog.m_newName.toLocal8Bit() == dialog.m_oldName.toLocal8Bit()) return;

  bool checkedFound = false;
  for (int row = 0; row < m_model->rowCount(); ++row) {
    if (!m_model->IsChecked(row)) continue;
    checkedFound = true;
    auto found = m_RowRecords.find(row);
    if (found == m_RowRecords.end()) continue;
    TestRecord* copy = found->second.get();
    // The listed copy gets the new name; the store receives a zeroed record carrying only the ID
    // and the new Analyte.
    recordtext::ToField(copy->Analyte, dialog.m_newName);
    TestRecord update = {};
    update.ID = copy->ID;
    memcpy(update.Analyte, copy->Analyte, sizeof(update.Analyte));
    if (m_search->OperaterData != nullptr) m_search->OperaterData(this, &update);
  }
  if (checkedFound) {
    Rebuild();
  } else {
    ShowMessage(this, texts::kNoDataSelected);
  }
}

void CVorlixView::OnExport() {
  ConnectLibraries();
  if (m_busy) {
    ShowMessage(this, texts::kBusy);
    return;
  }
  if (m_model->rowCount() == 0) {
    ShowMessage(this, texts::kNoData, texts::kErrorTips);
    return;
  }
  std::vector<TestRecord> records;
  bool checkedFound = false;
  for (int row = 0; row < m_model->rowCount(); ++row) {
    if (!m_model->IsChecked(row)) continue;
    checkedFound = true;
    auto found = m_RowRecords.find(row);
    // A checked row without a copy still counts as checked but adds no record.
    if (found != m_RowRecords.end()) records.push_back(*found->second);
  }
  if (!checkedFound) {
    ShowMessage(this, texts::kExportNoneChecked, texts::kErrorTips);
    return;
  }
  // More records than one sheet's 65535 rows are refused; the message gives the count and the
  // limit.
  if (records.size() > static_cast<size_t>(kMaxExportRows)) {
    ShowMessage(this, QString::fromLatin1(texts::kExportTooMany)
                          .arg(records.size())
                          .arg(kMaxExportRows),
                texts::kErrorTips);
    return;
  }
  if (!m_exporter->HasExport()) {
    ShowMessage(this, texts::kSheetworkMissing, texts::kErrorTips);
    return;
  }
  const QString folder = UserPrompt::Current().ChooseFolder(texts::kChoosePath);
  if (folder.isEmpty()) return;
  CSetExportName nameDialog(this);
  UserPrompt::Current().RunDialog(&nameDialog);
  // The name dialog's answer is not checked. For example, folder "/tmp" and name "A" give
  // "/tmp/ExportData A.xls".
  const QString path = folder + "/" + "ExportData " + nameDialog.m_name + ".xls";

  const std::string narrow = recordtext::ToNarrow(path);
  bool saved = false;
  m_busy = true;
  RunWithProgress(this, QString::fromLatin1(texts::kExporting).arg(records.size()), [&] {
    saved = m_exporter->ExportRecords(records.data(), static_cast<int>(records.size()),
                                     narrow.c_str());
  });
  m_busy = false;
  // Success needs both a true return and the file existing on disk.
  if (saved && QFileInfo::exists(path)) {
    ShowMessage(this, texts::kExportDone);
    UserPrompt::Current().ShowFile(path);
  } else {
    ShowMessage(this, QString::fromLatin1(texts::kExportFailed).arg(path), texts::kErrorTips);
  }
}

void CVorlixView::OnInnerTemplate() {
  const QString folder =
      QString::fromLocal8Bit(vorlix::Tools().FilePathText().c_str()) + "inner/";
  // absolutePath drops the trailing slash, so it is added again.
  UserPrompt::Current().OpenFolder(QDir(folder).absolutePath() + "/");
}
