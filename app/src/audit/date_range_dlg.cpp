/*
 * Asks for the first and last UTC day of an export with two calendar date edits, both starting at
 * today's UTC date. The dialog only collects the days. Checking their order is left to the caller
 * that reads From and To after an accepted exec.
 */
#include "audit/date_range_dlg.h"

#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>

#include "audit/audit_texts.h"

DateRangeDialog::DateRangeDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(texts::Tr(texts::kDateRangeTitle));
  // Today's date is taken in UTC to match the trail's UTC days; near midnight it can differ from
  // the local date.
  const QDate today = QDateTime::currentDateTimeUtc().date();
  m_from = new QDateEdit(today, this);
  m_from->setObjectName("fromDate");
  m_to = new QDateEdit(today, this);
  m_to->setObjectName("toDate");
  for (QDateEdit* edit : {m_from, m_to}) {
    edit->setCalendarPopup(true);
    edit->setDisplayFormat("yyyy/MM/dd");
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QFormLayout(this);
  layout->addRow(texts::Tr(texts::kDateFrom), m_from);
  layout->addRow(texts::Tr(texts::kDateTo), m_to);
  layout->addRow(buttons);
}

QDate DateRangeDialog::From() const { return m_from->date(); }
QDate DateRangeDialog::To() const { return m_to->date(); }
