#include "search/completion.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QCompleter>
#include <QKeyEvent>
#include <QStringListModel>
#include <QWindow>

#include <set>
#include <string>

#include "vorlix/callbacks.h"
#include "vorlix/recstore_client.h"

namespace {

// Gathers one lookup list: each name once, in ascending byte order.
struct NameList : LoadInitCallBack {
  explicit NameList(int kind) : kind(kind) {}
  void OnListItem(int emType, const char* name, int end) override {
    if (emType == kind && end == 0 && name != nullptr && name[0] != '\0') names.insert(name);
  }
  int kind;
  std::set<std::string> names;
};

}  // namespace

CSearchEdit::CSearchEdit(QWidget* parent)
    : QLineEdit(parent), m_names(new QStringListModel(this)), m_completer(new QCompleter(this)) {
  m_completer->setModel(m_names);
  m_completer->setCaseSensitivity(Qt::CaseInsensitive);
  m_completer->setCompletionMode(QCompleter::PopupCompletion);
  m_completer->setMaxVisibleItems(kVisibleRows);
  setCompleter(m_completer);
  // Filters run newest first: this one sees a click before the completer's own filter does.
  m_completer->popup()->installEventFilter(this);
}

bool CSearchEdit::eventFilter(QObject* watched, QEvent* event) {
  QAbstractItemView* popup = m_completer->popup();
  // A popup holds the pointer while it shows, so a click outside it arrives here. Qt's completer
  // would only close the popup; the click is meant for what lies under the pointer, so after
  // closing the popup the press goes there (within this field's window), and so does the
  // release that follows, which the pointer hold still sends to the hidden popup's window.
  if (event->type() == QEvent::MouseButtonRelease && m_clickTarget != nullptr) {
    QWidget* target = m_clickTarget;
    m_clickTarget = nullptr;
    qApp->removeEventFilter(this);
    if (watched != popup && watched != popup->windowHandle()) return false;
    Forward(static_cast<QMouseEvent*>(event), target);
    return true;
  }
  if (watched != popup || event->type() != QEvent::MouseButtonPress) {
    return QLineEdit::eventFilter(watched, event);
  }
  auto* press = static_cast<QMouseEvent*>(event);
  const QPoint global = press->globalPosition().toPoint();
  if (popup->geometry().contains(global)) return false;
  popup->hide();
  QWidget* target = QApplication::widgetAt(global);
  if (target == nullptr || target->window() != window() || !target->isEnabled()) return true;
  // As a click does: the focus goes to the first widget from the target up that takes it.
  for (QWidget* w = target; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
    if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
      w->setFocus(Qt::MouseFocusReason);
      break;
    }
  }
  Forward(press, target);
  m_clickTarget = target;
  qApp->installEventFilter(this);  // until the release, wherever it arrives
  return true;
}

void CSearchEdit::Forward(QMouseEvent* event, QWidget* target) {
  QMouseEvent copy(event->type(), QPointF(target->mapFromGlobal(event->globalPosition())),
                   event->scenePosition(), event->globalPosition(), event->button(),
                   event->buttons(), event->modifiers(), event->pointingDevice());
  QApplication::sendEvent(target, &copy);
}

CSearchEdit::~CSearchEdit() = default;

void CSearchEdit::Tie(int kind) { m_kind = kind; }

QAbstractItemView* CSearchEdit::Popup() const { return m_completer->popup(); }

void CSearchEdit::LoadNames() {
  if (m_kind < 0) return;
  if (m_store == nullptr) m_store = std::make_unique<vorlix::RecstoreClient>();
  if ((*m_store)->InitDataByName == nullptr) return;
  // An empty prefix lists the whole table; the completer does the matching as the user types.
  NameList list(m_kind);
  (*m_store)->InitDataByName(&list, m_kind, "");
  QStringList names;
  names.reserve(static_cast<qsizetype>(list.names.size()));
  for (const std::string& name : list.names) names << QString::fromLocal8Bit(name.c_str());
  if (names != m_names->stringList()) m_names->setStringList(names);
}

void CSearchEdit::ShowPopup() {
  LoadNames();
  m_completer->setCompletionPrefix(text());
  if (m_completer->completionCount() > 0) {
    m_completer->complete();
  } else {
    HidePopup();
  }
}

void CSearchEdit::HidePopup() { Popup()->hide(); }

QStringList CSearchEdit::Names() const { return m_names->stringList(); }

QStringList CSearchEdit::Entries() const {
  QStringList entries;
  m_completer->setCompletionPrefix(text());
  QAbstractItemModel* matches = m_completer->completionModel();
  for (int row = 0; row < matches->rowCount(); ++row) {
    entries << matches->index(row, 0).data().toString();
  }
  return entries;
}

void CSearchEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  LoadNames();
}

void CSearchEdit::mousePressEvent(QMouseEvent* event) {
  QLineEdit::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) ShowPopup();
}

void CSearchEdit::keyPressEvent(QKeyEvent* event) {
  // Down opens the list of names for the text typed so far, as in a combo box; while the popup
  // shows, the completer takes the keys itself.
  if (event->key() == Qt::Key_Down && !Popup()->isVisible()) {
    ShowPopup();
    return;
  }
  QLineEdit::keyPressEvent(event);
}
