// CMainFrame: the main window: menu 128, the eight-button toolbar, the status bar with its four
// panes, and the view. Window thread only.
#pragma once

#include <QMainWindow>

#include <map>

class CVorlixView;
class QAction;
class QLabel;
class QToolBar;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CMainFrame(QWidget* parent = nullptr);
  ~CMainFrame() override;

  CVorlixView* View() const { return m_view; }
  QToolBar* ToolBar() const { return m_toolBar; }
  // The menu command or toolbar button with a command id (e.g. 32771); nullptr if none.
  QAction* Command(int id) const;

  // The view's first update: lay out, shrink the frame to the form, set up the view's form. The
  // view's libraries are connected separately (CVorlixView::ConnectLibraries).
  void InitialUpdate();

  // Has the view connect its libraries right after the window's first paint.
  void ConnectLibrariesAfterFirstPaint() { m_connectAfterPaint = true; }

  // The Close command: hide the window, then ask it to close.
  void OnClose();
  // Help > About.
  void OnAbout();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QAction* AddCommand(QMenu* menu, int id, const char* text);

  CVorlixView* m_view;
  QToolBar* m_toolBar = nullptr;
  QLabel* m_capsPane = nullptr;
  QLabel* m_numPane = nullptr;
  QLabel* m_scrollPane = nullptr;
  std::map<int, QAction*> m_commands;
  bool m_connectAfterPaint = false;
};
