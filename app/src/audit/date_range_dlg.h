// DateRangeDialog: the first and last UTC day of the audit rows to export; both start at today.
#pragma once

#include <QDate>
#include <QDialog>

class QDateEdit;

class DateRangeDialog : public QDialog {
  Q_OBJECT

 public:
  explicit DateRangeDialog(QWidget* parent = nullptr);

  QDate From() const;
  QDate To() const;
  QDateEdit* FromEdit() const { return m_from; }
  QDateEdit* ToEdit() const { return m_to; }

 private:
  QDateEdit* m_from;
  QDateEdit* m_to;
};
