// Test support for the program's windows: one QApplication for the test process, a scripted
// UserPrompt that answers message boxes, choosers and dialogs, and record fixtures stored through
// the real record store.
#pragma once

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/user_prompt.h"
#include "search/search_criteria.h"
#include "vorlix/callbacks.h"
#include "vorlix/records.h"
#include "vorlix/recstore_client.h"

namespace apptest {

// The process's QApplication (offscreen platform under CTest), made on first use.
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "vorlix-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

struct Shown {
  QString text;
  QString caption;
};

// Answers everything the program asks and records what it showed. Installed for its lifetime.
class ScriptedPrompt : public UserPrompt {
 public:
  ScriptedPrompt() { UserPrompt::Install(this); }
  ~ScriptedPrompt() override { UserPrompt::Install(nullptr); }

  int Message(QWidget*, const QString& text, const QString& caption, Buttons buttons) override {
    messages.push_back({text, caption});
    if (buttons == ButtonsYesNo) {
      int answer = answers.empty() ? AnswerNo : answers.front();
      if (!answers.empty()) answers.pop_front();
      if (onQuestion) onQuestion();
      return answer;
    }
    return AnswerOk;
  }
  QStringList OpenFiles(QWidget*, const QString& filter) override {
    fileFilters << filter;
    return files;
  }
  QString ChooseFolder(const QString& title) override {
    folderTitles << title;
    return folder;
  }
  QString SaveFile(QWidget*, const QString& title, const QString& suggested,
                   const QString&) override {
    saveTitles << title;
    saveSuggestions << suggested;
    return saveFile;
  }
  int RunDialog(QDialog* dialog) override {
    dialog->show();  // runs the dialog's initialisation
    int result = onDialog ? onDialog(dialog) : QDialog::Rejected;
    if (dialog->result() == QDialog::Accepted) result = QDialog::Accepted;
    dialog->hide();
    return result;
  }
  bool OpenFolder(const QString& path) override {
    openedFolders << path;
    return true;
  }
  bool ShowFile(const QString& path) override {
    shownFiles << path;
    return true;
  }

  QStringList Texts() const {
    QStringList t;
    for (const Shown& m : messages) t << m.text;
    return t;
  }

  std::vector<Shown> messages;
  std::deque<int> answers;                 // for Yes/No questions, in order
  std::function<void()> onQuestion;        // runs while a Yes/No question is open
  QStringList files;                       // the open-file dialog's answer
  QStringList fileFilters;
  QString folder;                          // the folder chooser's answer
  QStringList folderTitles;
  QString saveFile;                        // the save-file dialog's answer
  QStringList saveTitles;
  QStringList saveSuggestions;
  std::function<int(QDialog*)> onDialog;   // drives a modal dialog; default: Cancel
  QStringList openedFolders;
  QStringList shownFiles;
};

// Today's date in the record time format, at a given time of day.
inline std::string Today(const char* time = "10:00:00") {
  return QDate::currentDate().toString("yyyy/MM/dd").toStdString() + " " + time;
}

inline TestRecord MakeRecord(const std::string& analyte, const std::string& sampleNum,
                             const std::string& value, const std::string& time = Today(),
                             const std::string& unit = "mmol/L",
                             const std::string& source = "Ward 3",
                             const std::string& type = "Serum",
                             const std::string& machine = "VX-2000") {
  TestRecord r = {};
  vorlix::CopyField(r.Analyte, analyte.c_str());
  vorlix::CopyField(r.SampleNum, sampleNum.c_str());
  vorlix::CopyField(r.CheckData, value.c_str());
  vorlix::CopyField(r.Unit, unit.c_str());
  vorlix::CopyField(r.CheckTime, time.c_str());
  vorlix::CopyField(r.SampleSource, source.c_str());
  vorlix::CopyField(r.SampleType, type.c_str());
  vorlix::CopyField(r.MachineType, machine.c_str());
  return r;
}

// The search panel's criteria as the program starts: the last thirty days, nothing else.
inline PanelTexts LastThirtyDays() {
  PanelTexts texts;
  texts.startDate = QDate::currentDate().addDays(-30).toString("yyyy/MM/dd");
  texts.endDate = QDate::currentDate().toString("yyyy/MM/dd");
  return texts;
}

// Stores a record as a new one through the real record store; returns its new ID.
inline int Store(TestRecord record) {
  vorlix::RecstoreClient store;
  record.ID = 0;
  if (store->OperaterData != nullptr) store->OperaterData(nullptr, &record);
  return record.ID;
}

// Every stored record in the date range of the last year and the next day.
inline std::vector<TestRecord> StoredRecords() {
  struct Collect : DataCallBack {
    std::vector<TestRecord> found;
    void OnRecordFound(TestRecord* r) override { found.push_back(*r); }
  } collect;
  SearchCriteria criteria = {};
  vorlix::CopyField(criteria.StartDate, "2000/01/01");
  vorlix::CopyField(criteria.EndDate, "2100/01/01");
  vorlix::RecstoreClient store;
  if (store->SearchData != nullptr) store->SearchData(&collect, &criteria);
  return collect.found;
}

// Processes events until `done` holds or `ms` milliseconds passed; returns done().
inline bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace apptest
