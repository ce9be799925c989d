#include "search/search_panel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "search/completion.h"
#include "vorlix/callbacks.h"

namespace {

// The date format of the pickers and of the criteria.
constexpr char kDateFormat[] = "yyyy/MM/dd";

// The form was drawn in dialog units (a quarter of the font's average character width, an
// eighth of its height); its field widths are kept as minimums that grow with the font.
int DialogUnitsX(const QFontMetrics& metrics, int units) {
  const QString alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const int average = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
  return units * average / 4;
}

// Inserts `text` into a sorted combo box at its byte-wise place.
void AddSorted(QComboBox* box, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  int at = 0;
  while (at < box->count() && box->itemText(at).toLocal8Bit() < bytes) ++at;
  box->insertItem(at, text);
}

}  // namespace

SearchPanel::SearchPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("searchPanel");
  m_itemEdit = new CSearchEdit(this);
  m_itemEdit->setObjectName("itemEdit");
  m_sampleNumEdit = new CSearchEdit(this);
  m_sampleNumEdit->setObjectName("sampleNumEdit");
  m_modelBox = new QComboBox(this);
  m_modelBox->setObjectName("modelBox");
  m_modelBox->setEditable(true);
  m_modelBox->setInsertPolicy(QComboBox::NoInsert);
  m_modelBox->hide();  // the model criterion stays empty
  m_dateFrom = new QDateEdit(this);
  m_dateFrom->setObjectName("dateFrom");
  m_dateTo = new QDateEdit(this);
  m_dateTo->setObjectName("dateTo");
  for (QDateEdit* picker : {m_dateFrom, m_dateTo}) {
    picker->setDisplayFormat(kDateFormat);
    picker->setCalendarPopup(true);
    picker->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  // From 30 days before the program started to its first day.
  const QDateTime now = QDateTime::currentDateTime();
  m_dateFrom->setDate(now.addDays(-30).date());
  m_dateTo->setDate(now.date());

  m_operatorBox = new QComboBox(this);
  m_operatorBox->setObjectName("operatorBox");
  m_operatorBox->setEditable(true);
  m_operatorBox->setInsertPolicy(QComboBox::NoInsert);
  for (const char* op : kCompareOperators) AddSorted(m_operatorBox, QString::fromLatin1(op));
  m_operatorBox->setCurrentIndex(-1);
  m_operatorBox->setEditText(QString());
  m_valueEdit = new QLineEdit(this);
  m_valueEdit->setObjectName("valueEdit");

  m_searchButton = new QPushButton(tr("Search"), this);
  m_searchButton->setObjectName("searchButton");
  m_resetButton = new QPushButton(tr("Reset"), this);
  m_resetButton->setObjectName("resetButton");
  m_searchButton->setAutoDefault(false);
  m_resetButton->setAutoDefault(false);

  auto label = [this](const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, this);
    l->setBuddy(buddy);
    return l;
  };
  QLabel* modelLabel = label(tr("Model"), m_modelBox);
  modelLabel->hide();
  // The form's text of this label ends with a tab, shown as a blank.
  QLabel* recordLabel = label(tr("Testing record") + ' ', m_operatorBox);

  // Two rows, in the form's order: item, sample index and the comparison above; the time range
  // and the buttons below (Search under the operator, Reset under the value).
  auto* grid = new QGridLayout(this);
  grid->addWidget(label(tr("Item"), m_itemEdit), 0, 0);
  grid->addWidget(m_itemEdit, 0, 1);
  grid->addWidget(label(tr("Sample index"), m_sampleNumEdit), 0, 2);
  grid->addWidget(m_sampleNumEdit, 0, 3);
  grid->addWidget(recordLabel, 0, 4);
  grid->addWidget(m_operatorBox, 0, 5);
  grid->addWidget(m_valueEdit, 0, 6);
  grid->addWidget(label(tr("Testing time"), m_dateFrom), 1, 0);
  grid->addWidget(m_dateFrom, 1, 1);
  grid->addWidget(label(tr("TO"), m_dateTo), 1, 2);
  grid->addWidget(m_dateTo, 1, 3);
  grid->addWidget(m_searchButton, 1, 5);
  grid->addWidget(m_resetButton, 1, 6);
  grid->addWidget(modelLabel, 1, 7);
  grid->addWidget(m_modelBox, 1, 8);
  grid->setColumnStretch(9, 1);
  ApplyFormWidths();

  // The form's tab order; the record list comes between Search and the item edit (set by the
  // main window).
  setTabOrder(m_itemEdit, m_sampleNumEdit);
  setTabOrder(m_sampleNumEdit, m_modelBox);
  setTabOrder(m_modelBox, m_dateFrom);
  setTabOrder(m_dateFrom, m_dateTo);
  setTabOrder(m_dateTo, m_operatorBox);
  setTabOrder(m_operatorBox, m_valueEdit);
  setTabOrder(m_valueEdit, m_resetButton);

  m_itemEdit->Tie(LookupAnalyte);
  m_sampleNumEdit->Tie(LookupSampleNum);

  connect(m_searchButton, &QPushButton::clicked, this, &SearchPanel::searchRequested);
  connect(m_resetButton, &QPushButton::clicked, this, &SearchPanel::Reset);
}

void SearchPanel::ApplyFormWidths() {
  const QFontMetrics metrics = fontMetrics();
  auto atLeast = [&](QWidget* widget, int units) {
    widget->setMinimumWidth(std::max(DialogUnitsX(metrics, units), widget->sizeHint().width()));
  };
  atLeast(m_itemEdit, 66);
  atLeast(m_sampleNumEdit, 96);
  atLeast(m_dateFrom, 53);
  atLeast(m_dateTo, 53);
  atLeast(m_operatorBox, 27);
  atLeast(m_valueEdit, 40);
  atLeast(m_searchButton, 30);
  atLeast(m_resetButton, 30);
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    grid->setHorizontalSpacing(DialogUnitsX(metrics, 4));
  }
}

void SearchPanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) ApplyFormWidths();
}

PanelTexts SearchPanel::CurrentTexts() const {
  PanelTexts t;
  t.analyte = m_itemEdit->text();
  t.sampleNum = m_sampleNumEdit->text();
  t.machineType = m_modelBox->currentText();
  t.startDate = m_dateFrom->date().toString(kDateFormat);
  t.endDate = m_dateTo->date().toString(kDateFormat);
  t.compareOp = m_operatorBox->currentText();
  t.compareValue = m_valueEdit->text();
  return t;
}

void SearchPanel::Reset() {
  m_itemEdit->clear();
  m_sampleNumEdit->clear();
  m_modelBox->setEditText(QString());
  m_operatorBox->setEditText(QString());
  m_valueEdit->clear();
  m_itemEdit->LoseFocusNotice();
  m_sampleNumEdit->LoseFocusNotice();
}

void SearchPanel::HidePopups() {
  m_itemEdit->HidePopup();
  m_sampleNumEdit->HidePopup();
}

void SearchPanel::AddModelNames(const QStringList& names) {
  // Adding entries must not change the box's text (an editable box takes its first entry).
  const QString shown = m_modelBox->currentText();
  for (const QString& name : names) {
    if (m_modelBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
      AddSorted(m_modelBox, name);
    }
  }
  if (m_modelBox->currentText() != shown) {
    m_modelBox->setCurrentIndex(
        m_modelBox->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive));
    m_modelBox->setEditText(shown);
  }
}

void SearchPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit searchRequested();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}
