// CSetExportName: asks for the name part of an export file. The name starts as the system's
// millisecond tick count; OK takes the edit's text, Cancel keeps the name it had. The dialog
// opens with the name selected in its edit, so typing replaces it.
#pragma once

#include <QString>

#include "dialogs/init_dialog.h"

class QLineEdit;

class CSetExportName : public InitDialog {
  Q_OBJECT

 public:
  explicit CSetExportName(QWidget* parent = nullptr);

  QString m_name;

  // Milliseconds since the system started, as a signed 32-bit number ("%d").
  static QString TickCountName();

  QLineEdit* NameEdit() const { return m_edit; }

 protected:
  void OnInitDialog() override;

 private:
  void OnOk();

  QLineEdit* m_edit;
};
