// StatusTexts: the status bar's panes: the text pane, where the program says what it is doing
// ("Ready" when nothing is going on), the presence pane naming the attached instrument models,
// then the caps-lock, num-lock and scroll-lock indicators.
// Window thread only.
#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QStatusBar;

class StatusTexts : public QObject {
  Q_OBJECT

 public:
  // Adds the panes to `bar`, which owns them.
  explicit StatusTexts(QStatusBar* bar);

  // Puts `text` into the text pane until the next text; empty means "Ready".
  void Show(const QString& text);
  QString Text() const;

  QLabel* TextPane() const { return m_text; }

  // Puts `text` ("Instrument 0201 attached", ...) into the presence pane; empty clears it.
  void ShowPresence(const QString& text);
  QString PresenceText() const;

 private:
  QLabel* m_text;
  QLabel* m_presence;
};
