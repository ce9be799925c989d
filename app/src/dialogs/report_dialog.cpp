/*
 * Builds a two-field form and reads the choice back from its widgets. The combo box lists the
 * given standards in their given order, so an empty list leaves Standard() empty. Title() and
 * Standard() read the widgets live, so they answer only while the dialog object exists.
 */
#include "dialogs/report_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ReportDialog::ReportDialog(const QStringList& standards, QWidget* parent) : InitDialog(parent) {
  setObjectName("reportDialog");
  setWindowTitle(tr("Make report"));
  m_title = new QLineEdit(this);
  m_title->setObjectName("title");
  m_standard = new QComboBox(this);
  m_standard->setObjectName("standard");
  m_standard->addItems(standards);
  m_standard->setSizeAdjustPolicy(QComboBox::AdjustToContents);

  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->addRow(tr("Title"), m_title);
  form->addRow(tr("Standard"), m_standard);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("ok");
  // OK goes to accept and Cancel to reject, so the result of exec() tells the caller whether to
  // read the choice.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* main = new QVBoxLayout(this);
  main->addLayout(form);
  main->addStretch(1);
  main->addWidget(buttons);
  SetDesignSize(200, 70);
  m_title->setFocus();
}

QString ReportDialog::Title() const { return m_title->text(); }

QString ReportDialog::Standard() const { return m_standard->currentText(); }
