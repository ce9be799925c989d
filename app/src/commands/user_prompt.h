// UserPrompt: the one way the program asks or tells the user something, or hands something to the
// desktop.
//
// Every message box, file and folder chooser, modal dialog and file manager start of the program
// goes through UserPrompt::Current(). The default object shows the real Qt dialogs; tests install
// their own object (Install) to answer them and to see what was asked. Window thread only.
#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

class UserPrompt {
 public:
  enum Buttons { ButtonOk, ButtonsYesNo };
  enum Answer { AnswerOk = 1, AnswerYes = 6, AnswerNo = 7 };

  virtual ~UserPrompt() = default;

  // A message box; `caption` empty means the application title. Returns the button chosen. A
  // Yes/No question has No as its default button.
  virtual int Message(QWidget* parent, const QString& text, const QString& caption,
                      Buttons buttons);
  // The open-file dialog (several files may be marked). Empty when cancelled.
  virtual QStringList OpenFiles(QWidget* parent, const QString& filter);
  // The folder chooser, without an owner window. Empty when cancelled.
  virtual QString ChooseFolder(const QString& title);
  // The save-file dialog, starting at `suggested`; it asks before an existing file is replaced.
  // Empty when cancelled.
  virtual QString SaveFile(QWidget* parent, const QString& title, const QString& suggested,
                           const QString& filter);
  // Runs a dialog modally; returns QDialog::Accepted or QDialog::Rejected.
  virtual int RunDialog(QDialog* dialog);
  // Shows a folder in the desktop's file manager. False when nothing could be started.
  virtual bool OpenFolder(const QString& folder);
  // Shows a file in the desktop's file manager (its folder, with the file selected where the file
  // manager supports that).
  virtual bool ShowFile(const QString& file);

  // The object in use; the default one unless a test installed another.
  static UserPrompt& Current();
  // Installs `prompt` (not owned; nullptr goes back to the default).
  static void Install(UserPrompt* prompt);
};

// Shorthand for UserPrompt::Current().Message with one OK button.
int ShowMessage(QWidget* parent, const QString& text, const QString& caption = QString());
