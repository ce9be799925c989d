// InitDialog: a dialog that initialises itself when it is first shown, after its caller has set
// its texts, whether it is run with exec() or shown by a test. Its dialogs are laid out with Qt
// layouts; the size each was designed at is kept as its smallest size, measured in the dialog's
// font so that it grows with the font.
#pragma once

#include <QDialog>
#include <QFontMetrics>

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

  // The design size, given in quarters of the font's average character width and eighths of its
  // line height, becomes the dialog's minimum size (the layout may ask for more).
  void SetDesignSize(int quarterChars, int eighthLines) {
    const QFontMetrics metrics(font());
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int charWidth = qMax(1, (letters / 26 + 1) / 2);
    setMinimumSize(quarterChars * charWidth / 4, eighthLines * metrics.height() / 8);
  }

 private:
  bool m_initialised = false;
};
