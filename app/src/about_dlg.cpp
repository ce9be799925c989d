/*
 * Builds the fixed-size About box from the program icon, the version line, a word-wrapped second
 * line and an OK button. Each widget is placed in dialog units taken from the dialog's font, so
 * the whole layout scales with that font.
 */
#include "about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "dialog_units.h"
#include "program_images.h"
#include "texts.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("100");
  setWindowTitle(texts::kAboutCaption);
  DialogUnits du(font());
  // The size and every Place call are in dialog units, so all positions move together when the
  // font changes.
  setFixedSize(du.X(170), du.Y(62));
  auto* icon = new QLabel(this);
  icon->setPixmap(ProgramIcon(du.Y(20)));
  du.Place(icon, 14, 14, 21, 20);
  auto* version = new QLabel(QString::fromUtf8(texts::kAboutVersion), this);
  du.Place(version, 42, 14, 114, 8);
  auto* second = new QLabel(texts::kAboutSecondLine, this);
  second->setWordWrap(true);
  du.Place(second, 42, 26, 120, 16);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("1");
  du.Place(ok, 113, 41, 50, 14);
  // OK is the default button, so Enter closes the box through accept.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
