/*
 * Builds the dialog that asks for an export name: a labelled edit above OK and Cancel. The name is
 * taken from the monotonic clock at construction and put into the edit only when the dialog is
 * first shown. OK copies the edit's text into m_name before accepting; Cancel rejects and leaves
 * m_name as it was.
 */
#include "dialogs/export_name_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>
#include <ctime>

#include "texts.h"

CSetExportName::CSetExportName(QWidget* parent) : InitDialog(parent), m_name(TickCountName()) {
  setObjectName("314");
  setWindowTitle(texts::Tr(texts::kSetNameCaption));
  auto* ok = new QPushButton(tr("OK"), this);
  ok->setObjectName("1");
  auto* cancel = new QPushButton(tr("Cancel"), this);
  cancel->setObjectName("2");
  m_edit = new QLineEdit(this);
  m_edit->setObjectName("1047");
  auto* name = new QLabel(tr("Name"), this);
  name->setBuddy(m_edit);

  auto* grid = new QGridLayout(this);
  grid->addWidget(name, 0, 0, 1, 3);
  grid->addWidget(m_edit, 1, 0, 1, 3);
  grid->setRowStretch(2, 1);
  grid->addWidget(ok, 3, 0);
  // Column 1 is empty and stretches, pushing OK to the left edge and Cancel to the right.
  grid->setColumnStretch(1, 1);
  grid->addWidget(cancel, 3, 2);
  SetDesignSize(185, 98);

  setTabOrder(m_edit, ok);
  setTabOrder(ok, cancel);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &CSetExportName::OnOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString CSetExportName::TickCountName() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Seconds and nanoseconds combined into milliseconds: 5 s and 250000000 ns give 5250.
  const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u +
                      static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  // The tick count wraps at 32 bits and is printed signed, as "%d" prints it.
  return QString::number(static_cast<int32_t>(static_cast<uint32_t>(ms)));
}

void CSetExportName::OnInitDialog() {
  m_edit->setText(m_name);
  m_edit->selectAll();
  m_edit->setFocus();
}

void CSetExportName::OnOk() {
  m_name = m_edit->text();
  accept();
}
