/*
 * Shows one test record for adding or revising, and sends what changed to the record store.
 * OnInitDialog runs at first show: it ties the five search edits, asks the store for its lists
 * (keeping only units), and copies the caller's texts into the controls. OnSave builds a zeroed
 * TestRecord holding the sample index and each field whose control differs from the caller's text,
 * then hands it to OperaterData. The store's answer shows a message and accepts the dialog.
 */
#include "operate_data_dlg.h"

#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <cstdint>
#include <cstdlib>

#include "dialog_units.h"
#include "record_text.h"
#include "search_edit.h"
#include "texts.h"
#include "commands/user_prompt.h"
#include "vorlix/log_table.h"

namespace {

constexpr char kTimeFormat[] = "yyyy/MM/dd HH:mm:ss";

// A record time as the user's locale or the record format writes it; invalid when unreadable.
QDateTime ReadTime(const QString& text) {
  const QString trimmed = text.trimmed();
  // The fixed formats are tried first, in this order, then the locale's short and long forms. A
  // text with minutes but no seconds matches the fourth format, and a bare date matches the fifth.
  for (const char* format : {kTimeFormat, "yyyy/M/d H:m:s", "yyyy-MM-dd HH:mm:ss",
                             "yyyy/MM/dd HH:mm", "yyyy/MM/dd"}) {
    QDateTime time = QDateTime::fromString(trimmed, QString::fromLatin1(format));
    if (time.isValid()) return time;
  }
  QLocale locale;
  for (auto format : {QLocale::ShortFormat, QLocale::LongFormat}) {
    QDateTime time = locale.toDateTime(trimmed, format);
    if (time.isValid()) return time;
  }
  return QDateTime();
}

// Removes blanks, tabs and line ends at both ends.
std::string Trim(const char* text) {
  std::string s(text);
  const char* blanks = " \t\r\n";
  const size_t first = s.find_first_not_of(blanks);
  // An all-blank text gives an empty string, which OnListItem then drops.
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

}  // namespace

COperateDataDlg::COperateDataDlg(QWidget* parent) : InitDialog(parent) {
  setObjectName("312");
  setWindowTitle("Add items");
  DialogUnits du(font());
  setFixedSize(du.X(229), du.Y(143));

  m_save = new QPushButton("Save", this);
  m_save->setObjectName("1017");
  du.Place(m_save, 31, 125, 50, 14);
  m_cancel = new QPushButton("Cancel", this);
  m_cancel->setObjectName("1018");
  du.Place(m_cancel, 136, 125, 50, 14);

  auto label = [&](const char* text, const char* id, int x, int y, int w, int h) {
    auto* l = new QLabel(text, this);
    if (id != nullptr) l->setObjectName(id);
    du.Place(l, x, y, w, h);
    return l;
  };
  label("Sample index", "1019", 7, 18, 43, 8);
  label("Item", "1000", 7, 68, 32, 8);
  label("Testing data", nullptr, 7, 36, 41, 8);
  m_value = new QLineEdit(this);
  m_value->setObjectName("1012");
  du.Place(m_value, 66, 34, 40, 14);
  m_unit = new QComboBox(this);
  m_unit->setObjectName("1022");
  m_unit->setEditable(true);
  m_unit->setInsertPolicy(QComboBox::NoInsert);
  du.Place(m_unit, 112, 34, 35, 14);
  label("Testing time", "1023", 7, 52, 40, 8);
  // The picker starts at the construction time. It keeps that value when m_CheckTime is empty or
  // unreadable, and Save then sends it as a changed time.
  m_time = new QDateTimeEdit(QDateTime::currentDateTime(), this);
  m_time->setObjectName("1024");
  du.Place(m_time, 66, 49, 58, 15);
  label("Sample source", "1025", 7, 87, 47, 8);
  label("Sample type", "1026", 7, 105, 40, 8);
  // The model label and edit are hidden, yet the edit is still tied, filled from m_MachineType and
  // compared on Save.
  label("Model", "1027", 7, 7, 20, 8)->hide();

  auto edit = [&](const char* id, int x, int y, int w, int h) {
    auto* e = new CSearchEdit(this);
    e->setObjectName(id);
    du.Place(e, x, y, w, h);
    return e;
  };
  m_sampleNumEdit = edit("1003", 66, 14, 152, 14);
  m_itemEdit = edit("1001", 66, 65, 152, 14);
  m_sourceEdit = edit("1041", 66, 84, 152, 14);
  m_typeEdit = edit("1042", 66, 103, 152, 14);
  m_modelEdit = edit("1043", 66, 7, 152, 14);
  m_modelEdit->hide();
  // The time picker is wider than its text needs; keep the value beside the unit readable.
  m_time->setMinimumWidth(du.X(58));

  connect(m_save, &QPushButton::clicked, this, &COperateDataDlg::OnSave);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  m_save->setDefault(true);
}

COperateDataDlg::~COperateDataDlg() = default;

void COperateDataDlg::OnInitDialog() {
  // The format is set before the caller's time is applied, so m_time->text() on Save is written in
  // kTimeFormat.
  m_time->setDisplayFormat(kTimeFormat);
  for (auto& set : m_names) set.clear();
  setWindowTitle(m_title);
  m_sampleNumEdit->Tie(LookupSampleNum);
  m_itemEdit->Tie(LookupAnalyte);
  m_sourceEdit->Tie(LookupSampleSource);
  m_typeEdit->Tie(LookupSampleType);
  m_modelEdit->Tie(LookupMachineType);
  // Every list kind from 0 to 5 is requested with this dialog as the callback; OnListItem keeps
  // only the units.
  for (int kind = 0; kind <= 5; ++kind) {
    WriteLog(0, "%d %s m_InitData=%d emType=%d!", 118, "Recstore::InitData",
             static_cast<int>(reinterpret_cast<intptr_t>(m_store.m_InitData)), kind);
    if (m_store.m_InitData != nullptr) m_store.m_InitData(this, kind);
  }
  if (!m_SampleNum.isEmpty()) m_sampleNumEdit->setText(m_SampleNum);
  if (!m_CheckData.isEmpty()) m_value->setText(m_CheckData);
  if (!m_Unit.isEmpty()) {
    // A matching entry is selected when the list has one. The edit text is set either way, so a
    // unit missing from the list still shows.
    const int entry = m_unit->findText(m_Unit, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry >= 0) m_unit->setCurrentIndex(entry);
    m_unit->setEditText(m_Unit);
  }
  if (!m_CheckTime.isEmpty()) {
    const QDateTime time = ReadTime(m_CheckTime);
    if (time.isValid()) m_time->setDateTime(time);
  }
  if (!m_SampleSource.isEmpty()) m_sourceEdit->setText(m_SampleSource);
  if (!m_SampleType.isEmpty()) m_typeEdit->setText(m_SampleType);
  if (!m_MachineType.isEmpty()) m_modelEdit->setText(m_MachineType);
  if (!m_Analyte.isEmpty()) m_itemEdit->setText(m_Analyte);
}

void COperateDataDlg::OnListItem(int emType, const char* name, int end) {
  if (emType != LookupUnit) return;
  std::set<std::string>& units = m_names[LookupUnit];
  if (end == 0) {
    if (name == nullptr) return;
    std::string unit = Trim(name);
    if (!unit.empty()) units.insert(unit);
    return;
  }
  // The current text is saved so that the entries added below cannot replace the record's unit. A
  // unit not in the list gets index -1 and is set back as the edit text.
  const QString shown = m_unit->currentText();
  for (const std::string& unit : units) {
    const QString text = QString::fromLocal8Bit(unit.c_str());
    // Entries already in the box are skipped, so a repeated answer adds no duplicates.
    if (m_unit->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) m_unit->addItem(text);
  }
  // An editable box takes its first entry as text; the unit text is the record's alone.
  m_unit->setCurrentIndex(m_unit->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive));
  m_unit->setEditText(shown);
}

void COperateDataDlg::OnSave() {
  // The item and the testing value must be given, for new records and revisions alike.
  if (m_itemEdit->text().isEmpty() || m_value->text().isEmpty()) {
    ShowMessage(this, texts::kEditInvalid);
    return;
  }
  // The record is zeroed, so every field the changed lambda skips reaches the store as an empty
  // text.
  TestRecord record = {};
  recordtext::ToField(record.SampleNum, m_sampleNumEdit->text());
  // The sample index is always sent, and the caller's copy becomes the field's stored form.
  m_SampleNum = recordtext::FromField(record.SampleNum);

  // A field goes into the record only when its control differs from the dialog's text; the
  // dialog's text then becomes what the record carries (cut to the field where too long).
  auto changed = [](char* field, size_t width, QString& mine, const QString& control) {
    // Texts are compared in the local 8-bit encoding. If the unit box shows the caller's unit,
    // Unit stays empty; if it shows "g/L" instead, Unit and m_Unit both become "g/L".
    if (control.toLocal8Bit() == mine.toLocal8Bit()) return;
    recordtext::ToField(field, width, control);
    mine = recordtext::FromField(field, width);
  };
  changed(record.Analyte, sizeof(record.Analyte), m_Analyte, m_itemEdit->text());
  changed(record.CheckData, sizeof(record.CheckData), m_CheckData, m_value->text());
  changed(record.Unit, sizeof(record.Unit), m_Unit, m_unit->currentText());
  changed(record.CheckTime, sizeof(record.CheckTime), m_CheckTime, m_time->text());
  changed(record.SampleSource, sizeof(record.SampleSource), m_SampleSource, m_sourceEdit->text());
  changed(record.SampleType, sizeof(record.SampleType), m_SampleType, m_typeEdit->text());
  changed(record.MachineType, sizeof(record.MachineType), m_MachineType, m_modelEdit->text());
  // An empty or non-numeric ID gives 0, the value the check below treats as a new record.
  record.ID = static_cast<int32_t>(strtol(recordtext::ToNarrow(m_ID).c_str(), nullptr, 10));

  // A stored record with no field text at all would be deleted by the record store: refuse.
  const bool noText = record.Analyte[0] == '\0' && record.SampleNum[0] == '\0' &&
                      record.CheckData[0] == '\0' && record.Unit[0] == '\0' &&
                      record.CheckTime[0] == '\0' && record.SampleSource[0] == '\0' &&
                      record.SampleType[0] == '\0' && record.MachineType[0] == '\0';
  // Because the sample index is always written, this refuses only a revision whose sample index is
  // empty and whose other fields are all unchanged.
  if (record.ID != 0 && noText) {
    ShowMessage(this, texts::kNothingChanged);
    return;
  }
  // If OperaterData is not bound, nothing is sent and the dialog stays open; otherwise it closes
  // only on the store's answer.
  if (m_store.OperaterData != nullptr) m_store.OperaterData(this, &record);
}

void COperateDataDlg::OnInserted(int id) {
  ShowMessage(this, texts::kSaved);
  // Both store answers show their message, then close the dialog as accepted.
  accept();
}

void COperateDataDlg::OnUpdated(int id, TestRecord* record) {
  ShowMessage(this, texts::kRevised);
  accept();
}
