// ReportDialog: asks for a report's title and the standard whose reference texts it prints. The
// caller gives the standards' names; after OK, Title() and Standard() hold the choice.
#pragma once

#include <QString>
#include <QStringList>

#include "dialogs/init_dialog.h"

class QComboBox;
class QLineEdit;

class ReportDialog : public InitDialog {
  Q_OBJECT

 public:
  ReportDialog(const QStringList& standards, QWidget* parent = nullptr);

  QString Title() const;
  QString Standard() const;

  QLineEdit* TitleEdit() const { return m_title; }
  QComboBox* StandardBox() const { return m_standard; }

 private:
  QLineEdit* m_title;
  QComboBox* m_standard;
};
