// SearchPanel: the criteria above the record list: item and sample index (completion edits), the
// testing-time range, the comparison on the measured value, and the Search and Reset buttons, laid
// out on a grid that grows with the font. The hidden model box keeps the model criterion empty.
//
// The panel only holds widgets: Search (the button, or Enter in any of its fields) is announced
// through searchRequested; what a search does is the commands' business. Window thread only.
#pragma once

#include <QStringList>
#include <QWidget>

#include "search/search_criteria.h"

class CSearchEdit;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class SearchPanel : public QWidget {
  Q_OBJECT

 public:
  explicit SearchPanel(QWidget* parent = nullptr);

  // The seven criteria texts as they stand.
  PanelTexts CurrentTexts() const;
  // The Reset button: empties the criteria fields (the dates keep theirs) and hides the
  // completion popups; the list is left as it is.
  void Reset();
  // Hides both completion popups (the main window moved).
  void HidePopups();
  // Adds the model names not yet in the model box, keeping the box sorted byte-wise and its text
  // unchanged.
  void AddModelNames(const QStringList& names);

  CSearchEdit* ItemEdit() const { return m_itemEdit; }
  CSearchEdit* SampleNumEdit() const { return m_sampleNumEdit; }
  QComboBox* ModelBox() const { return m_modelBox; }
  QDateEdit* DateFrom() const { return m_dateFrom; }
  QDateEdit* DateTo() const { return m_dateTo; }
  QComboBox* OperatorBox() const { return m_operatorBox; }
  QLineEdit* ValueEdit() const { return m_valueEdit; }
  QPushButton* SearchButton() const { return m_searchButton; }
  QPushButton* ResetButton() const { return m_resetButton; }

 signals:
  void searchRequested();

 protected:
  // Enter or Return that no field used runs Search.
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The form's field widths, in dialog units of the current font, as minimums; never less than
  // what a widget needs to show its text.
  void ApplyFormWidths();

  CSearchEdit* m_itemEdit;
  CSearchEdit* m_sampleNumEdit;
  QComboBox* m_modelBox;
  QDateEdit* m_dateFrom;
  QDateEdit* m_dateTo;
  QComboBox* m_operatorBox;
  QLineEdit* m_valueEdit;
  QPushButton* m_searchButton;
  QPushButton* m_resetButton;
};
