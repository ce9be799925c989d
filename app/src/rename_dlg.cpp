/*
 * Builds the item-name replacement dialog in font-scaled dialog units: two completion edits, tied
 * to the item-name list once the dialog initialises, plus Save and Cancel, where Cancel rejects.
 * Save hides the popups, refuses an empty name or a new name too long in bytes, and only when both
 * checks pass stores the names and accepts; a refused Save keeps the dialog open.
 */
#include "rename_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "dialog_units.h"
#include "record_text.h"
#include "search_edit.h"
#include "texts.h"
#include "commands/user_prompt.h"

namespace {
constexpr char kNameTooLong[] = "An item name can have at most %1 bytes; \"%2\" has %3.";
}

ReName::ReName(QWidget* parent) : InitDialog(parent) {
  setObjectName("32784");
  setWindowTitle(texts::kRenameCaption);
  DialogUnits du(font());
  setFixedSize(du.X(170), du.Y(93));
  auto* save = new QPushButton("Save", this);
  save->setObjectName("1");
  du.Place(save, 14, 57, 50, 14);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("2");
  du.Place(cancel, 98, 57, 50, 14);
  m_oldEdit = new CSearchEdit(this);
  m_oldEdit->setObjectName("32785");
  du.Place(m_oldEdit, 85, 16, 75, 14);
  du.Place(new QLabel("Original item name", this), 14, 18, 59, 8);
  du.Place(new QLabel("New item name", this), 14, 39, 51, 8);
  m_newEdit = new CSearchEdit(this);
  m_newEdit->setObjectName("32786");
  du.Place(m_newEdit, 85, 35, 75, 14);
  save->setDefault(true);
  connect(save, &QPushButton::clicked, this, &ReName::OnSave);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ReName::OnInitDialog() {
  m_oldEdit->Tie(LookupAnalyte);
  m_newEdit->Tie(LookupAnalyte);
}

void ReName::HidePopups() {
  m_oldEdit->LoseFocusNotice();
  m_newEdit->LoseFocusNotice();
}

void ReName::OnSave() {
  // Done before any check, so the popups are hidden whether Save is refused or accepted.
  HidePopups();
  const QString oldName = m_oldEdit->text();
  const QString newName = m_newEdit->text();
  if (oldName.isEmpty() || newName.isEmpty()) {
    ShowMessage(this, texts::kNameEmpty);
    return;
  }
  // A name longer than the item field is refused rather than stored cut.
  const qsizetype bytes = static_cast<qsizetype>(recordtext::ToNarrow(newName).size());
  if (bytes > kMaxNameBytes) {
    ShowMessage(this, QString::fromLatin1(kNameTooLong).arg(kMaxNameBytes).arg(newName.left(40) + "...").arg(bytes));
    return;
  }
  m_oldName = oldName;
  m_newName = newName;
  accept();
}

void ReName::mousePressEvent(QMouseEvent* event) {
  HidePopups();
  InitDialog::mousePressEvent(event);
}
