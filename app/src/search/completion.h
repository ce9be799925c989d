// CSearchEdit: a line edit that completes the names the record store keeps in one lookup list
// (LookupKind: item names, sample indices, sample sources, sample types, models).
//
// Completion is Qt's own: a QCompleter over a list model of the stored names, filtered by the
// edit's text (case-insensitive, as the record store's prefix match is). A click on an entry
// chooses it; arrow keys move; Enter chooses; Esc closes; a click elsewhere closes the popup and
// reaches what was clicked. The popup shows at most kVisibleRows rows and scrolls, and Qt keeps
// it on the screen beside its field.
//
// The names are read again through the edit's own record store client whenever the edit gains
// the focus, so names stored since (by an edit, an import or the instrument) are offered. Without
// the record store the list stays empty and no popup shows. Used by the search panel, the record
// editor and the item-name replacement dialog. Window thread only.
#pragma once

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>

#include <memory>

class QCompleter;
class QMouseEvent;
class QStringListModel;
namespace vorlix {
class RecstoreClient;
}

class CSearchEdit : public QLineEdit {
  Q_OBJECT

 public:
  // Rows the popup shows before it scrolls.
  static constexpr int kVisibleRows = 12;

  explicit CSearchEdit(QWidget* parent = nullptr);
  ~CSearchEdit() override;

  // Sets the lookup list (LookupKind) this edit completes from; done by the owner once.
  void Tie(int kind);
  int Kind() const { return m_kind; }

  // Reads the names again and shows the popup with those that begin with the edit's text (no
  // popup when none does).
  void ShowPopup();
  // Hides the popup.
  void HidePopup();
  // What a lost focus does: hide the popup (the owners call it before they act on the texts).
  void LoseFocusNotice() { HidePopup(); }

  QCompleter* Completer() const { return m_completer; }
  // The popup list; it exists from construction and is shown only while completing.
  QAbstractItemView* Popup() const;
  // Every name read for this edit, in ascending byte order.
  QStringList Names() const;
  // The entries the popup offers for the edit's current text, top to bottom.
  QStringList Entries() const;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LoadNames();
  // Sends a copy of a mouse event of the popup to `target`, in the target's coordinates.
  static void Forward(QMouseEvent* event, QWidget* target);

  QStringListModel* m_names;
  QCompleter* m_completer;
  std::unique_ptr<vorlix::RecstoreClient> m_store;  // bound on the first read
  int m_kind = -1;
  QPointer<QWidget> m_clickTarget;  // where a click that closed the popup went
};
