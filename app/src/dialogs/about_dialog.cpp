/*
 * Builds the About box: the program icon, two text lines tall, spans both text rows at the left;
 * the version and a wrapping second line sit to its right; an OK button that accepts the dialog
 * sits at the bottom right.
 */
#include "dialogs/about_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "program_images.h"
#include "texts.h"

CAboutDlg::CAboutDlg(QWidget* parent) : InitDialog(parent) {
  setObjectName("100");
  setWindowTitle(texts::Tr(texts::kAboutCaption));
  auto* icon = new QLabel(this);
  icon->setPixmap(ProgramIcon(2 * fontMetrics().height()));
  icon->setAlignment(Qt::AlignTop);
  auto* version = new QLabel(texts::Tr(texts::kAboutVersion), this);
  auto* second = new QLabel(texts::Tr(texts::kAboutSecondLine), this);
  second->setWordWrap(true);
  auto* ok = new QPushButton(tr("OK"), this);
  ok->setObjectName("1");

  auto* grid = new QGridLayout(this);
  grid->addWidget(icon, 0, 0, 2, 1);
  grid->addWidget(version, 0, 1);
  grid->addWidget(second, 1, 1);
  grid->setColumnStretch(1, 1);
  // Row 2 stays empty and takes the spare height, which keeps the OK button in row 3 at the
  // bottom.
  grid->setRowStretch(2, 1);
  grid->addWidget(ok, 3, 1, Qt::AlignRight);
  SetDesignSize(170, 62);

  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
