// CMySearch: the completion popup of a CSearchEdit.
//
// A borderless top-level window without parent holding one sorted list box (control 1038). It
// asks the record store for the names of its completion kind that begin with the edit's text
// (InitDataByName through its own Recstore client) and lists the answer; choosing a name hands it
// to the owner edit through ISearch. Window thread only.
#pragma once

#include <QWidget>

#include <array>
#include <memory>
#include <set>
#include <string>

#include "vorlix/callbacks.h"
#include "vorlix/recstore_client.h"

class QListWidget;
class CSearchEdit;

// How a popup hands the chosen name to its edit.
class ISearch {
 public:
  virtual void OnSearchSelect(const char* text) = 0;

 protected:
  ~ISearch() = default;
};

class CMySearch : public QWidget, public LoadInitCallBack {
  Q_OBJECT

 public:
  CMySearch();
  ~CMySearch() override;

  // Called by the owner when it ties itself to the popup.
  void Tie(CSearchEdit* owner, ISearch* search, int kind);
  int Kind() const { return m_kind; }

  // The popup window exists once its edit first showed it; before that, lists are ignored.
  bool Created() const { return m_created; }
  // Creates the popup window and binds its record store client.
  void Create();

  // Empties the name sets and the list box.
  void ClearResults();
  // Asks the record store for the names of this popup's kind that begin with `text`.
  void Query(const QString& text);

  // LoadInitCallBack: gathers one answer; the closing call lists it and shows the popup.
  void OnListItem(int emType, const char* name, int end) override;

  QListWidget* List() const { return m_list; }
  // The popup's record store client; bound when the popup window is created.
  Recstore* Store() const { return m_store.get(); }
  // The texts of the list box, top to bottom.
  QStringList Entries() const;
  // Chooses the entry at `row` as a click on it would.
  void Choose(int row);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnChoice();

  QListWidget* m_list;
  std::array<std::set<std::string>, 6> m_names;  // one ordered set per LookupKind
  std::unique_ptr<Recstore> m_store;
  ISearch* m_search = nullptr;
  int m_kind = 0;
  CSearchEdit* m_owner = nullptr;
  bool m_created = false;
  bool m_filling = false;  // list changes made by the popup itself are not choices
  bool m_answered = false; // the latest query's closing call has arrived
};
