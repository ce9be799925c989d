/*
 * Holds the list's rows as packed bytes and serves them to Qt views through the table-model
 * interface. SetRowTexts packs a record's six text fields into one buffer of terminated strings
 * and parses CheckData to a float once. Text unpacks a column by walking that buffer and formats
 * the number only when asked. AppendRow, SetRowTexts, Clear and SetChecked send per-change notices
 * unless m_filling is set. In that case one reset, opened by BeginFill and closed by EndFill,
 * stands for all of them.
 */
#include "records/record_list_model.h"

#include <cstring>

#include "record_text.h"
#include "texts.h"

namespace {
// Order of the text columns inside Row::texts.
int TextSlot(int column) {
  // The slots follow the order in which SetRowTexts appends the fields. ColumnNumber and
  // ColumnValue are not stored as text and get -1.
  switch (column) {
    case RecordListModel::ColumnSampleNum: return 0;
    case RecordListModel::ColumnAnalyte: return 1;
    case RecordListModel::ColumnUnit: return 2;
    case RecordListModel::ColumnTime: return 3;
    case RecordListModel::ColumnSource: return 4;
    case RecordListModel::ColumnType: return 5;
    default: return -1;
  }
}

// strnlen stops at `width`, so a field without its terminator is cut at the field's end. The
// appended '\0' lets Text find the next field; fields "S1" and "Glu" pack to S1\0Glu\0.
void AppendField(QByteArray* out, const char* field, size_t width) {
  out->append(field, static_cast<qsizetype>(strnlen(field, width)));
  out->append('\0');
}
}  // namespace

RecordListModel::RecordListModel(QObject* parent) : QAbstractTableModel(parent) {}

int RecordListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int RecordListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QString RecordListModel::Text(int row, int column) const {
  if (row < 0 || row >= rowCount()) return QString();
  const Row& r = m_rows[static_cast<size_t>(row)];
  if (column == ColumnNumber) return QString::number(r.number);
  // A row that was appended but never filled has an empty buffer and shows blanks, though its
  // number still shows.
  if (column == ColumnValue) return r.texts.isEmpty() ? QString() : recordtext::FormatValue(r.value);
  const int slot = TextSlot(column);
  if (slot < 0 || r.texts.isEmpty()) return QString();
  const char* p = r.texts.constData();
  // Skips `slot` strings: for slot 1 in S1\0Glu\0, the pointer moves 3 bytes to Glu.
  for (int i = 0; i < slot; ++i) p += strlen(p) + 1;
  return QString::fromLocal8Bit(p);
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  switch (role) {
    case Qt::DisplayRole:
      return Text(index.row(), index.column());
    case Qt::TextAlignmentRole:
      return int(Qt::AlignCenter);
    case Qt::CheckStateRole:
      if (index.column() == ColumnNumber) {
        return IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
      }
      return QVariant();
    default:
      return QVariant();
  }
}

bool RecordListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Only the No. column's check state can be set, and any value other than Qt::Checked clears the
  // mark.
  if (!index.isValid() || role != Qt::CheckStateRole || index.column() != ColumnNumber) {
    return false;
  }
  SetChecked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return QVariant();
  if (role == Qt::DisplayRole) return texts::Tr(texts::kColumns[section]);
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  return QVariant();
}

Qt::ItemFlags RecordListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == ColumnNumber) f |= Qt::ItemIsUserCheckable;
  return f;
}

int RecordListModel::AppendRow() {
  const int row = rowCount();
  // During a fill the open reset covers the insertion, so no row notice is sent.
  if (!m_filling) beginInsertRows(QModelIndex(), row, row);
  Row r;
  // The number is fixed from the row count at append time and is never recomputed.
  r.number = row + 1;
  m_rows.push_back(std::move(r));
  if (!m_filling) endInsertRows();
  return row;
}

void RecordListModel::SetRowTexts(int row, const TestRecord& record) {
  if (row < 0 || row >= rowCount()) return;
  Row& r = m_rows[static_cast<size_t>(row)];
  QByteArray texts;
  texts.reserve(128);
  AppendField(&texts, record.SampleNum, sizeof(record.SampleNum));
  AppendField(&texts, record.Analyte, sizeof(record.Analyte));
  AppendField(&texts, record.Unit, sizeof(record.Unit));
  AppendField(&texts, record.CheckTime, sizeof(record.CheckTime));
  AppendField(&texts, record.SampleSource, sizeof(record.SampleSource));
  AppendField(&texts, record.SampleType, sizeof(record.SampleType));
  // CheckData may lack its terminator in a damaged record: read a terminated copy.
  char value[sizeof(record.CheckData) + 1] = {};
  memcpy(value, record.CheckData, sizeof(record.CheckData));
  r.value = recordtext::ValueOf(value);
  r.texts = std::move(texts);
  // Columns 1 to 7 are contiguous, so one range also covers the value column.
  if (!m_filling) emit dataChanged(index(row, ColumnSampleNum), index(row, ColumnType));
}

void RecordListModel::Clear() {
  // A reset is already open during a fill, so only the rows are cleared.
  if (m_filling) {
    m_rows.clear();
    return;
  }
  beginResetModel();
  m_rows.clear();
  endResetModel();
}

void RecordListModel::BeginFill() {
  // Calls do not nest: a second BeginFill is ignored, and the first EndFill closes the reset.
  if (m_filling) return;
  beginResetModel();
  m_filling = true;
}

void RecordListModel::EndFill() {
  if (!m_filling) return;
  m_filling = false;
  endResetModel();
}

bool RecordListModel::IsChecked(int row) const {
  return row >= 0 && row < rowCount() && m_rows[static_cast<size_t>(row)].checked;
}

void RecordListModel::SetChecked(int row, bool checked) {
  if (row < 0 || row >= rowCount()) return;
  m_rows[static_cast<size_t>(row)].checked = checked;
  if (!m_filling) {
    const QModelIndex cell = index(row, ColumnNumber);
    // Only the check-state role is reported, so views repaint the mark without fetching the text
    // again.
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
  }
}
