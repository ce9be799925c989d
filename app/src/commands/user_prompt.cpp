#include "commands/user_prompt.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include "texts.h"

namespace {
UserPrompt* g_installed = nullptr;

// Asks a file manager over the freedesktop FileManager1 interface to select `file`; without a
// session bus or a file manager that offers it, the caller opens the folder instead.
bool ShowItemOverDBus(const QString& file) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(
      "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems");
  call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
  QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
  return reply.type() == QDBusMessage::ReplyMessage;
}
}  // namespace

int UserPrompt::Message(QWidget* parent, const QString& text, const QString& caption,
                        Buttons buttons) {
  const QString title = caption.isEmpty() ? texts::Tr(texts::kAppTitle) : caption;
  if (buttons == ButtonsYesNo) {
    // Every question of the program leads to deleting or replacing data: No is the default, so
    // an Enter pressed by habit changes nothing.
    auto answer = QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                        QMessageBox::No);
    return answer == QMessageBox::Yes ? AnswerYes : AnswerNo;
  }
  QMessageBox::information(parent, title, text, QMessageBox::Ok);
  return AnswerOk;
}

QStringList UserPrompt::OpenFiles(QWidget* parent, const QString& filter) {
  return QFileDialog::getOpenFileNames(parent, QString(), QString(), filter);
}

QString UserPrompt::ChooseFolder(const QString& title) {
  return QFileDialog::getExistingDirectory(nullptr, title, QString(),
                                           QFileDialog::ShowDirsOnly);
}

QString UserPrompt::SaveFile(QWidget* parent, const QString& title, const QString& suggested,
                             const QString& filter) {
  return QFileDialog::getSaveFileName(parent, title, suggested, filter);
}

int UserPrompt::RunDialog(QDialog* dialog) { return dialog->exec(); }

bool UserPrompt::OpenFolder(const QString& folder) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool UserPrompt::ShowFile(const QString& file) {
  if (ShowItemOverDBus(file)) return true;
  return OpenFolder(QFileInfo(file).absolutePath());
}

UserPrompt& UserPrompt::Current() {
  static UserPrompt standard;
  return g_installed != nullptr ? *g_installed : standard;
}

void UserPrompt::Install(UserPrompt* prompt) { g_installed = prompt; }

int ShowMessage(QWidget* parent, const QString& text, const QString& caption) {
  return UserPrompt::Current().Message(parent, text, caption, UserPrompt::ButtonOk);
}
