// ReName: the item-name replacement dialog. After it closes, the caller reads the old and new
// names; both stay empty unless Save accepted them. Window thread only.
#pragma once

#include <QString>

#include "dialogs/init_dialog.h"
#include "vorlix/callbacks.h"

class CSearchEdit;

class ReName : public InitDialog, public LoadInitCallBack {
  Q_OBJECT

 public:
  // The longest name, in bytes, that fits the record's item field.
  static constexpr int kMaxNameBytes = 127;

  explicit ReName(QWidget* parent = nullptr);

  QString m_oldName;
  QString m_newName;

  void OnListItem(int, const char*, int) override {}

  // The Save button's action.
  void OnSave();

 protected:
  void OnInitDialog() override;

 private:
  CSearchEdit* m_oldEdit;
  CSearchEdit* m_newEdit;
};
