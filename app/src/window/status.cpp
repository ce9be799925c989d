/*
 * Adds the status bar's panes and keeps the two text labels it changes later. Each label and this
 * object are children of the bar, so the bar owns them all.
 */
#include "window/status.h"

#include <QLabel>
#include <QStatusBar>

#include "texts.h"

StatusTexts::StatusTexts(QStatusBar* bar) : QObject(bar) {
  m_text = new QLabel(bar);
  m_text->setObjectName("statusText");
  m_text->setTextFormat(Qt::PlainText);
  // Stretch 1 gives the text pane the spare width on the left.
  bar->addWidget(m_text, 1);
  m_presence = new QLabel(bar);
  m_presence->setObjectName("statusPresence");
  m_presence->setTextFormat(Qt::PlainText);
  // Permanent widgets stack on the right in the order added: presence, then the three lock panes.
  bar->addPermanentWidget(m_presence);
  for (const QString& name : {tr("CAP"), tr("NUM"), tr("SCRL")}) {
    auto* pane = new QLabel(name, bar);
    pane->setAlignment(Qt::AlignCenter);
    // 12 pixels of padding around each lock pane's name.
    pane->setMinimumWidth(pane->sizeHint().width() + 12);
    // Qt offers no portable query of the lock keys; the panes keep the original layout and show
    // as unlit indicators.
    pane->setEnabled(false);
    bar->addPermanentWidget(pane);
  }
  // Starts with the Ready text.
  Show(QString());
}

void StatusTexts::Show(const QString& text) {
  m_text->setText(text.isEmpty() ? texts::Tr(texts::kReady) : text);
}

QString StatusTexts::Text() const { return m_text->text(); }

void StatusTexts::ShowPresence(const QString& text) { m_presence->setText(text); }

QString StatusTexts::PresenceText() const { return m_presence->text(); }
