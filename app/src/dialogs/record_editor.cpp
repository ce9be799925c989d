#include "dialogs/record_editor.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>
#include <cstdlib>

#include "record_text.h"
#include "search/completion.h"
#include "texts.h"
#include "commands/user_prompt.h"
#include "vorlix/log_table.h"

namespace {

// Characters the unit box shows without scrolling ("mmol/L", "ng/mL", "10^9/L").
constexpr int kUnitChars = 8;

// A record time as the record format or the user's locale writes it; invalid when unreadable.
QDateTime ReadTime(const QString& text) {
  const QString trimmed = text.trimmed();
  for (const char* format : {COperateDataDlg::kTimeFormat, "yyyy/M/d H:m:s", "yyyy-MM-dd HH:mm:ss",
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
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

}  // namespace

COperateDataDlg::COperateDataDlg(QWidget* parent) : InitDialog(parent) {
  setObjectName("312");
  setWindowTitle(tr("Add items"));

  auto edit = [&](const char* id) {
    auto* e = new CSearchEdit(this);
    e->setObjectName(id);
    return e;
  };
  m_save = new QPushButton(tr("Save"), this);
  m_save->setObjectName("1017");
  m_cancel = new QPushButton(tr("Cancel"), this);
  m_cancel->setObjectName("1018");
  m_value = new QLineEdit(this);
  m_value->setObjectName("1012");
  m_unit = new QComboBox(this);
  m_unit->setObjectName("1022");
  m_unit->setEditable(true);
  m_unit->setInsertPolicy(QComboBox::NoInsert);
  m_unit->setMinimumContentsLength(kUnitChars);
  m_unit->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_time = new QDateTimeEdit(QDateTime::currentDateTime(), this);
  m_time->setObjectName("1024");
  m_time->setDisplayFormat(QString::fromLatin1(kTimeFormat));
  m_sampleNumEdit = edit("1003");
  m_itemEdit = edit("1001");
  m_sourceEdit = edit("1041");
  m_typeEdit = edit("1042");
  m_modelEdit = edit("1043");

  auto label = [&](const QString& text, const char* id) {
    auto* l = new QLabel(text, this);
    if (id != nullptr) l->setObjectName(id);
    return l;
  };
  auto* valueRow = new QHBoxLayout;
  valueRow->addWidget(m_value, 1);
  valueRow->addWidget(m_unit);

  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->addRow(label(tr("Model"), "1027"), m_modelEdit);
  form->addRow(label(tr("Sample index"), "1019"), m_sampleNumEdit);
  form->addRow(label(tr("Testing data"), nullptr), valueRow);
  form->addRow(label(tr("Testing time"), "1023"), m_time);
  form->addRow(label(tr("Item"), "1000"), m_itemEdit);
  form->addRow(label(tr("Sample source"), "1025"), m_sourceEdit);
  form->addRow(label(tr("Sample type"), "1026"), m_typeEdit);
  form->setRowVisible(m_modelEdit, false);  // the model is kept but not offered for editing

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_save);
  buttons->addStretch(2);
  buttons->addWidget(m_cancel);
  buttons->addStretch(1);

  auto* main = new QVBoxLayout(this);
  main->addLayout(form);
  main->addStretch(1);
  main->addLayout(buttons);
  SetDesignSize(229, 143);

  // The designed tab order: the buttons first, then the fields in their order of creation.
  QWidget* order[] = {m_save,      m_cancel,        m_value,    m_unit,       m_time,
                      m_sampleNumEdit, m_itemEdit,  m_sourceEdit, m_typeEdit, m_modelEdit};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  connect(m_save, &QPushButton::clicked, this, &COperateDataDlg::OnSave);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  m_save->setDefault(true);
}

COperateDataDlg::~COperateDataDlg() = default;

void COperateDataDlg::OnInitDialog() {
  for (auto& set : m_names) set.clear();
  setWindowTitle(m_title);
  m_sampleNumEdit->Tie(LookupSampleNum);
  m_itemEdit->Tie(LookupAnalyte);
  m_sourceEdit->Tie(LookupSampleSource);
  m_typeEdit->Tie(LookupSampleType);
  m_modelEdit->Tie(LookupMachineType);
  for (int kind = 0; kind <= 5; ++kind) {
    WriteLog(0, "%d %s m_InitData=%d emType=%d!", 118, "Recstore::InitData",
             static_cast<int>(reinterpret_cast<intptr_t>(m_store->InitData)), kind);
    if (m_store->InitData != nullptr) m_store->InitData(this, kind);
  }
  if (!m_SampleNum.isEmpty()) m_sampleNumEdit->setText(m_SampleNum);
  if (!m_CheckData.isEmpty()) m_value->setText(m_CheckData);
  if (!m_Unit.isEmpty()) {
    const int entry = m_unit->findText(m_Unit, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry >= 0) m_unit->setCurrentIndex(entry);
    m_unit->setEditText(m_Unit);
  }
  if (!m_CheckTime.isEmpty()) {
    const QDateTime time = ReadTime(m_CheckTime);
    if (time.isValid()) {
      m_time->setDateTime(time);
    } else {
      // A stored text the picker cannot read is shown as it is, in place of a time; choosing a
      // time replaces it.
      m_time->setSpecialValueText(m_CheckTime);
      m_time->setDateTime(m_time->minimumDateTime());
      m_time->installEventFilter(this);
    }
  }
  m_shownTime = m_time->dateTime();
  if (!m_SampleSource.isEmpty()) m_sourceEdit->setText(m_SampleSource);
  if (!m_SampleType.isEmpty()) m_typeEdit->setText(m_SampleType);
  if (!m_MachineType.isEmpty()) m_modelEdit->setText(m_MachineType);
  if (!m_Analyte.isEmpty()) m_itemEdit->setText(m_Analyte);
}

bool COperateDataDlg::eventFilter(QObject* watched, QEvent* event) {
  // The picker shows an unreadable stored time as text, which cannot be edited: while the picker
  // has the focus it holds the current time to start from, and if the user leaves it unchanged
  // it shows the stored text again.
  if (watched == m_time && event->type() == QEvent::FocusIn &&
      m_time->dateTime() == m_time->minimumDateTime()) {
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    m_time->setDateTime(now);
    m_shownTime = now;
  } else if (watched == m_time && event->type() == QEvent::FocusOut &&
             m_time->dateTime() == m_shownTime) {
    m_time->setDateTime(m_time->minimumDateTime());
    m_shownTime = m_time->dateTime();
  }
  return InitDialog::eventFilter(watched, event);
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
  const QString shown = m_unit->currentText();
  for (const std::string& unit : units) {
    const QString text = QString::fromLocal8Bit(unit.c_str());
    if (m_unit->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) m_unit->addItem(text);
  }
  // An editable box takes its first entry as text; the unit text is the record's alone.
  m_unit->setCurrentIndex(m_unit->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive));
  m_unit->setEditText(shown);
}

QStringList COperateDataDlg::EmptiedFields() const {
  QStringList emptied;
  const struct {
    const QString& stored;
    QString shown;
    QString name;
  } fields[] = {{m_SampleNum, m_sampleNumEdit->text(), tr("Sample index")},
                {m_Unit, m_unit->currentText(), tr("Unit")},
                {m_SampleSource, m_sourceEdit->text(), tr("Sample source")},
                {m_SampleType, m_typeEdit->text(), tr("Sample type")},
                {m_MachineType, m_modelEdit->text(), tr("Model")}};
  for (const auto& field : fields) {
    if (field.shown.isEmpty() && !field.stored.isEmpty()) emptied << field.name;
  }
  return emptied;
}

void COperateDataDlg::OnSave() {
  if (m_itemEdit->text().isEmpty() || m_value->text().isEmpty()) {
    ShowMessage(this, texts::Tr(texts::kEditInvalid));
    return;
  }
  const int32_t id = static_cast<int32_t>(strtol(recordtext::ToNarrow(m_ID).c_str(), nullptr, 10));
  // The record store leaves a field that a revision sends empty as it was; emptying it here
  // would show an empty field that the next search fills again.
  const QStringList emptied = id != 0 ? EmptiedFields() : QStringList();
  if (!emptied.isEmpty()) {
    ShowMessage(this, tr("A stored record cannot have these fields emptied: %1.\n"
                         "Enter a text, or press Cancel to keep the record as it is.")
                          .arg(emptied.join(QStringLiteral(", "))));
    return;
  }

  TestRecord record = {};
  record.ID = id;
  recordtext::ToField(record.SampleNum, m_sampleNumEdit->text());

  // A field goes into the record only when its control differs from the dialog's text; the
  // dialog's text then becomes what the record carries (cut to the field where too long).
  QString analyte = m_Analyte, checkData = m_CheckData, unit = m_Unit, checkTime = m_CheckTime,
          source = m_SampleSource, type = m_SampleType, machine = m_MachineType;
  auto changed = [](char* field, size_t width, QString& mine, const QString& control) {
    if (control.toLocal8Bit() == mine.toLocal8Bit()) return;
    recordtext::ToField(field, width, control);
    mine = recordtext::FromField(field, width);
  };
  // The stored time text stays unless the user set another time: the picker may not have been
  // able to read it, or writes it in another form.
  const bool timeSet = m_CheckTime.isEmpty() || m_time->dateTime() != m_shownTime;
  changed(record.Analyte, sizeof(record.Analyte), analyte, m_itemEdit->text());
  changed(record.CheckData, sizeof(record.CheckData), checkData, m_value->text());
  changed(record.Unit, sizeof(record.Unit), unit, m_unit->currentText());
  changed(record.CheckTime, sizeof(record.CheckTime), checkTime,
          timeSet ? m_time->dateTime().toString(QString::fromLatin1(kTimeFormat)) : m_CheckTime);
  changed(record.SampleSource, sizeof(record.SampleSource), source, m_sourceEdit->text());
  changed(record.SampleType, sizeof(record.SampleType), type, m_typeEdit->text());
  changed(record.MachineType, sizeof(record.MachineType), machine, m_modelEdit->text());

  // A stored record with no field text at all would be deleted by the record store: refuse.
  const bool noText = record.Analyte[0] == '\0' && record.SampleNum[0] == '\0' &&
                      record.CheckData[0] == '\0' && record.Unit[0] == '\0' &&
                      record.CheckTime[0] == '\0' && record.SampleSource[0] == '\0' &&
                      record.SampleType[0] == '\0' && record.MachineType[0] == '\0';
  if (record.ID != 0 && noText) {
    ShowMessage(this, texts::Tr(texts::kNothingChanged));
    return;
  }
  if (m_store->OperaterData == nullptr) return;
  // The texts become the record's only when the record store answers that it saved them.
  m_commit = [=, this, sampleNum = recordtext::FromField(record.SampleNum)] {
    m_SampleNum = sampleNum;
    m_Analyte = analyte;
    m_CheckData = checkData;
    m_Unit = unit;
    m_CheckTime = checkTime;
    m_SampleSource = source;
    m_SampleType = type;
    m_MachineType = machine;
  };
  m_store->OperaterData(this, &record);
  m_commit = nullptr;
}

void COperateDataDlg::OnInserted(int) {
  if (m_commit) m_commit();
  ShowMessage(this, texts::Tr(texts::kSaved));
  accept();
}

void COperateDataDlg::OnUpdated(int, TestRecord*) {
  if (m_commit) m_commit();
  ShowMessage(this, texts::Tr(texts::kRevised));
  accept();
}
