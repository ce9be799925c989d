/*
 * Keeps the edit's CMySearch popup in step with it: focus-in and a click place it under the edit
 * and query names for the current text, each text change clears results and queries again, and
 * focus-out hides it.
 */
#include "search_edit.h"

#include <QCursor>
#include <QMetaObject>

CSearchEdit::CSearchEdit(QWidget* parent) : QLineEdit(parent), m_popup(new CMySearch) {
  connect(this, &QLineEdit::textChanged, this, &CSearchEdit::OnTextChanged);
}

CSearchEdit::~CSearchEdit() = default;

void CSearchEdit::Tie(int kind) { m_popup->Tie(this, this, kind); }

void CSearchEdit::ShowPopup() {
  m_popup->Create();
  const QPoint topLeft = mapToGlobal(QPoint(0, 0));
  m_popup->setGeometry(topLeft.x(), topLeft.y() + height(), width(), height());
  m_popup->ClearResults();
  m_popup->Query(text());
}

void CSearchEdit::HidePopup() {
  if (!m_popup->Created() || !m_popup->isVisible()) return;
  // Losing the focus by clicking into the popup, with the pointer over it, leaves the popup shown.
  if (m_popup->rect().contains(m_popup->mapFromGlobal(QCursor::pos()))) return;
  m_popup->hide();
}

void CSearchEdit::OnSearchSelect(const char* text) {
  // setText fires textChanged, so the popup queries again for the chosen name before it hides.
  setText(QString::fromLocal8Bit(text));
  QMetaObject::invokeMethod(this, &CSearchEdit::HidePopup, Qt::QueuedConnection);
}

void CSearchEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  ShowPopup();
}

void CSearchEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  HidePopup();
}

void CSearchEdit::mousePressEvent(QMouseEvent* event) {
  ShowPopup();
  QLineEdit::mousePressEvent(event);
}

void CSearchEdit::OnTextChanged(const QString& text) {
  m_popup->ClearResults();
  m_popup->Query(text);
}
