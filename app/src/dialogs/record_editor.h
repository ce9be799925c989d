// COperateDataDlg: the record editor. The caller sets the title, the ID text and the eight field
// texts, runs the dialog, and reads the texts back afterwards: they hold what was saved, or the
// caller's values where nothing was saved. Save sends only the changed fields (and the sample
// index) to the record store's OperaterData. Window thread only.
//
// What the record store keeps is what the dialog shows: a revision leaves a field sent empty
// unchanged in the store, so Save refuses to empty a field that holds a text; the stored test
// time text is sent again only when the user changed the time.
#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <set>
#include <string>

#include "dialogs/init_dialog.h"
#include "vorlix/callbacks.h"
#include "vorlix/recstore_client.h"

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class CSearchEdit;

class COperateDataDlg : public InitDialog, public LoadInitCallBack, public DataCallBack {
  Q_OBJECT

 public:
  explicit COperateDataDlg(QWidget* parent = nullptr);
  ~COperateDataDlg() override;

  // Set by the caller before the dialog is shown.
  QString m_title;
  QString m_ID;  // the record's ID in decimal; empty for a new record
  QString m_MachineType, m_SampleType, m_SampleSource, m_CheckTime, m_Unit, m_CheckData,
      m_Analyte, m_SampleNum;

  // LoadInitCallBack: the unit list (kind 2) fills the unit box; other kinds are ignored.
  void OnListItem(int emType, const char* name, int end) override;
  // DataCallBack: the record store's answer to Save closes the dialog.
  void OnInserted(int id) override;
  void OnUpdated(int id, TestRecord* record) override;

  // The Save button's action.
  void OnSave();

  vorlix::RecstoreClient& Store() { return m_store; }

  // The format of the time picker and of a time the user set.
  static constexpr char kTimeFormat[] = "yyyy/MM/dd HH:mm:ss";

 protected:
  void OnInitDialog() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The names of the stored texts that the user emptied; a revision would keep them.
  QStringList EmptiedFields() const;

  vorlix::RecstoreClient m_store;
  std::array<std::set<std::string>, 6> m_names;  // only the unit set (kind 2) is used
  std::function<void()> m_commit;  // takes the sent texts once the record store saved them
  QDateTime m_shownTime;  // what the time picker showed when the dialog opened
  QLineEdit* m_value;
  QComboBox* m_unit;
  QDateTimeEdit* m_time;
  QPushButton* m_save;
  QPushButton* m_cancel;
  CSearchEdit* m_sampleNumEdit;
  CSearchEdit* m_itemEdit;
  CSearchEdit* m_sourceEdit;
  CSearchEdit* m_typeEdit;
  CSearchEdit* m_modelEdit;
};
