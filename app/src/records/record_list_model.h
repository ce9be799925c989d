// RecordListModel: the rows of the record list (eight columns, a check mark per row).
//
// A row holds the texts that were written into it (FillRow), not a reference to a record: which
// record a row shows is the commands' m_RowRecords. Texts are kept as the record's narrow bytes and
// converted only when a row is painted, so a list of 100,000 rows stays small and fills fast.
// Window thread only.
#pragma once

#include <QAbstractTableModel>
#include <QByteArray>

#include <vector>

#include "vorlix/records.h"

class RecordListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column {
    ColumnNumber = 0,
    ColumnSampleNum,
    ColumnAnalyte,
    ColumnValue,
    ColumnUnit,
    ColumnTime,
    ColumnSource,
    ColumnType,
    ColumnCount
  };

  explicit RecordListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Appends a row whose "No." column is (row count + 1); returns its row number.
  int AppendRow();
  // Writes columns 1 to 7 of `row` from `record`.
  void SetRowTexts(int row, const TestRecord& record);
  // Removes every row.
  void Clear();

  // Between BeginFill and EndFill rows are added without a notice per row; the views are told
  // once at EndFill that the whole list changed. Used when the list is rebuilt from scratch.
  void BeginFill();
  void EndFill();

  // The text of a cell as the list shows it.
  QString Text(int row, int column) const;
  bool IsChecked(int row) const;
  void SetChecked(int row, bool checked);

 private:
  struct Row {
    QByteArray texts;  // the six text columns' bytes, each ended by '\0'
    float value = 0;   // column 3 before formatting
    int number = 0;    // column 0
    bool checked = false;
  };

  std::vector<Row> m_rows;
  bool m_filling = false;
};
