// CSearchEdit: an edit with a completion popup (CMySearch) listing the stored names of one
// completion kind (LookupKind) that begin with the edit's text. Used by the search panel, the
// record editor and the item-name replacement dialog. Window thread only.
#pragma once

#include <QLineEdit>

#include <memory>

#include "my_search.h"

class CSearchEdit : public QLineEdit, public ISearch {
  Q_OBJECT

 public:
  explicit CSearchEdit(QWidget* parent = nullptr);
  ~CSearchEdit() override;

  // Ties the edit to its popup with the completion kind; done by the owner once the edit exists.
  void Tie(int kind);

  // Creates the popup window if needed, places it under the edit and asks for the names.
  void ShowPopup();
  // Hides the popup unless the mouse pointer is over it.
  void HidePopup();
  // What a lost focus does: hide the popup (the owners' "lose-focus notice").
  void LoseFocusNotice() { HidePopup(); }

  // ISearch: takes the chosen name, then hides the popup once the current event is done.
  void OnSearchSelect(const char* text) override;

  CMySearch* Popup() const { return m_popup.get(); }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void OnTextChanged(const QString& text);

  std::unique_ptr<CMySearch> m_popup;  // owned; a top-level window without parent
};
