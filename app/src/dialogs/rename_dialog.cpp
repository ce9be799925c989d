/*
 * Builds the item-name replacement dialog and checks its two names on Save. Both edits complete
 * from the analyte names once the dialog is first shown. Save accepts only when both names are
 * given and the new one fits the item field, and only then copies them to m_oldName and m_newName
 * for the caller.
 */
#include "dialogs/rename_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "record_text.h"
#include "search/completion.h"
#include "texts.h"
#include "commands/user_prompt.h"

ReName::ReName(QWidget* parent) : InitDialog(parent) {
  setObjectName("32784");
  setWindowTitle(texts::Tr(texts::kRenameCaption));
  auto* save = new QPushButton(tr("Save"), this);
  save->setObjectName("1");
  auto* cancel = new QPushButton(tr("Cancel"), this);
  cancel->setObjectName("2");
  m_oldEdit = new CSearchEdit(this);
  m_oldEdit->setObjectName("32785");
  m_newEdit = new CSearchEdit(this);
  m_newEdit->setObjectName("32786");

  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->addRow(new QLabel(tr("Original item name"), this), m_oldEdit);
  form->addRow(new QLabel(tr("New item name"), this), m_newEdit);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(save);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  auto* main = new QVBoxLayout(this);
  main->addLayout(form);
  main->addStretch(1);
  main->addLayout(buttons);
  SetDesignSize(170, 93);

  setTabOrder(save, cancel);
  setTabOrder(cancel, m_oldEdit);
  setTabOrder(m_oldEdit, m_newEdit);
  save->setDefault(true);
  connect(save, &QPushButton::clicked, this, &ReName::OnSave);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ReName::OnInitDialog() {
  // The ties are made here, when the dialog is first shown, rather than in the constructor.
  m_oldEdit->Tie(LookupAnalyte);
  m_newEdit->Tie(LookupAnalyte);
}

void ReName::OnSave() {
  m_oldEdit->LoseFocusNotice();
  m_newEdit->LoseFocusNotice();
  const QString oldName = m_oldEdit->text();
  const QString newName = m_newEdit->text();
  // If either name is empty, a message is shown and the dialog stays open with both texts kept.
  if (oldName.isEmpty() || newName.isEmpty()) {
    ShowMessage(this, texts::Tr(texts::kNameEmpty));
    return;
  }
  // A name longer than the item field is refused rather than stored cut.
  const qsizetype bytes = static_cast<qsizetype>(recordtext::ToNarrow(newName).size());
  // The limit counts narrow bytes, not characters: a 127-byte name passes and a 128-byte one is
  // refused, so a name with multi-byte characters reaches the limit in fewer characters.
  if (bytes > kMaxNameBytes) {
    ShowMessage(this, tr("An item name can have at most %1 bytes; \"%2\" has %3.")
                          .arg(kMaxNameBytes)
                          .arg(newName.left(40) + "...")
                          .arg(bytes));
    return;
  }
  // These are set only here, after both checks, so a refused Save or a Cancel leaves them empty.
  m_oldName = oldName;
  m_newName = newName;
  accept();
}
