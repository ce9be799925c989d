// InitDialog: a dialog that initialises itself when it is first shown, after its caller has set
// its texts (as the original platform's dialog initialisation does), whether it is run with exec()
// or shown by a test.
#pragma once

#include <QDialog>

class InitDialog : public QDialog {
 public:
  using QDialog::QDialog;

  void setVisible(bool visible) override {
    if (visible && !m_initialised) {
      m_initialised = true;
      OnInitDialog();
    }
    QDialog::setVisible(visible);
  }

 protected:
  virtual void OnInitDialog() {}

 private:
  bool m_initialised = false;
};
