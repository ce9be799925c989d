/*
 * Asks for a name in a fixed-size dialog and proposes one made from the monotonic clock's
 * milliseconds. OnInitDialog puts the proposal into the edit, and OK stores the edit's text in
 * m_name before accepting. Cancel rejects and leaves m_name at the proposal.
 */
#include "set_export_name.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>
#include <ctime>

#include "dialog_units.h"
#include "texts.h"

CSetExportName::CSetExportName(QWidget* parent) : InitDialog(parent), m_name(TickCountName()) {
  setObjectName("314");
  setWindowTitle(texts::kSetNameCaption);
  DialogUnits du(font());
  setFixedSize(du.X(185), du.Y(98));
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("1");
  du.Place(ok, 18, 69, 50, 14);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("2");
  du.Place(cancel, 115, 68, 50, 14);
  m_edit = new QLineEdit(this);
  m_edit->setObjectName("1047");
  du.Place(m_edit, 7, 34, 171, 18);
  du.Place(new QLabel("Name", this), 7, 14, 19, 8);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &CSetExportName::OnOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Milliseconds of CLOCK_MONOTONIC: tv_sec 5 and tv_nsec 250000000 give 5000 + 250 = 5250, shown as
// "5250".
QString CSetExportName::TickCountName() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u +
                      static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  // The tick count wraps at 32 bits and is printed signed, as the original "%d" does.
  return QString::number(static_cast<int32_t>(static_cast<uint32_t>(ms)));
}

// Runs after the constructor has created m_edit, so the edit exists here.
void CSetExportName::OnInitDialog() { m_edit->setText(m_name); }

// The text is taken as it is, even when empty or blank; nothing here checks it.
void CSetExportName::OnOk() {
  m_name = m_edit->text();
  accept();
}
