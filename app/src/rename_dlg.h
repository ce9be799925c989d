// ReName: the item-name replacement dialog (template 32784). After it closes, the caller reads
// the old and new names; both stay empty unless Save accepted them. Window thread only.
#pragma once

#include <QString>

#include "init_dialog.h"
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

  void OnListItem(int emType, const char* name, int end) override {}

  // The Save button's action.
  void OnSave();

 protected:
  void OnInitDialog() override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void HidePopups();

  CSearchEdit* m_oldEdit;
  CSearchEdit* m_newEdit;
};
