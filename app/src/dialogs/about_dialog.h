// CAboutDlg: the About box. No logic of its own.
#pragma once

#include "dialogs/init_dialog.h"

class CAboutDlg : public InitDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};
