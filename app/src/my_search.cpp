/*
 * Runs a completion popup. Query asks the record store for names of the popup's kind. OnListItem
 * gathers them into an ordered set and, on the closing call, lists them and shows the popup. A
 * choice in the list goes back to the owner edit through ISearch, and m_filling keeps the popup's
 * own list changes from counting as choices.
 */
#include "my_search.h"

#include <QListWidget>
#include <QResizeEvent>

#include "dialog_units.h"
#include "record_text.h"

namespace {
// Extra height of the popup beyond its entries, in pixels.
constexpr int kPopupMargin = 14;
}  // namespace

CMySearch::CMySearch()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus) {
  setObjectName("310");
  // The popup is shown without activation and never takes focus, so typing stays in the owner edit
  // while it is up.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  m_list = new QListWidget(this);
  m_list->setObjectName("1038");
  m_list->setSortingEnabled(false);  // entries arrive in ascending order from the name set
  m_list->setFocusPolicy(Qt::NoFocus);
  DialogUnits units(font());
  resize(units.X(309), units.Y(177));
  connect(m_list, &QListWidget::itemSelectionChanged, this, &CMySearch::OnChoice);
  // A double-click also chooses, which covers a click on the row that is already selected, since
  // that changes no selection.
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnChoice(); });
}

CMySearch::~CMySearch() = default;

void CMySearch::Tie(CSearchEdit* owner, ISearch* search, int kind) {
  m_owner = owner;
  m_search = search;
  m_kind = kind;
}

void CMySearch::Create() {
  if (m_created) return;
  m_created = true;
  m_store = std::make_unique<Recstore>();
}

void CMySearch::ClearResults() {
  // Kind 2 is skipped because OnListItem never fills it.
  for (int kind : {0, 1, 3, 4, 5}) m_names[static_cast<size_t>(kind)].clear();
  m_filling = true;
  m_list->clear();
  m_filling = false;
}

void CMySearch::Query(const QString& text) {
  if (m_store == nullptr || m_store->InitDataByName == nullptr) return;
  const std::string narrow = recordtext::ToNarrow(text);
  m_answered = false;
  m_store->InitDataByName(this, m_kind, narrow.c_str());
  // A query that ends without its closing call (no match found) is an empty answer.
  if (!m_answered) OnListItem(m_kind, nullptr, 1);
}

void CMySearch::OnListItem(int emType, const char* name, int end) {
  if (!m_created) return;
  if (emType < 0 || emType > 5 || emType == 2) return;
  std::set<std::string>& names = m_names[static_cast<size_t>(emType)];
  if (end == 0) {
    // The set keeps the names ordered and drops duplicates, which is why the list box needs no
    // sorting.
    if (name != nullptr) names.insert(name);
    return;
  }
  m_answered = true;
  m_filling = true;
  // The names are appended without clearing the list, so ClearResults must run before a new query
  // for the list to hold only this answer.
  for (const std::string& entry : names) m_list->addItem(QString::fromLocal8Bit(entry.c_str()));
  m_filling = false;
  const int rowHeight = m_list->count() > 0 ? m_list->sizeHintForRow(0) : 0;
  // The height fits the entries: three rows of 18 px give 3*18+14 = 68, and an empty answer gives
  // 14. Position and width stay as they are.
  setGeometry(x(), y(), width(), m_list->count() * rowHeight + kPopupMargin);
  show();
}

QStringList CMySearch::Entries() const {
  QStringList entries;
  for (int i = 0; i < m_list->count(); ++i) entries << m_list->item(i)->text();
  return entries;
}

void CMySearch::Choose(int row) { m_list->setCurrentRow(row); }

void CMySearch::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_list->setGeometry(0, 0, event->size().width() + 5, event->size().height());
}

void CMySearch::OnChoice() {
  if (m_filling) return;
  QListWidgetItem* item = m_list->currentItem();
  // Only a selected current item counts. Its text is narrowed and handed to the edit, then the
  // popup hides.
  if (item == nullptr || !item->isSelected()) return;
  const std::string text = recordtext::ToNarrow(item->text());
  if (m_search != nullptr) m_search->OnSearchSelect(text.c_str());
  hide();
}
