// MainWindow: the program's one window: the menu bar, the eight-button toolbar, the search panel
// above the record list, and the status bar. It holds widgets and actions only; every command is
// carried out by RecordCommands, which it owns.
//
// Actions are named by meaning and created in createActions(); each keeps its command id as its
// data (Command(id) finds it), since the command ids name the commands in the interface. Window
// thread only.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <memory>

class AuditCommands;
class QAction;
class QMenu;
class QToolBar;
class RecordCommands;
class RecordListView;
class SearchPanel;
class StatusTexts;
class TrendWindow;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // The first update: shrinks (never grows) the window so that the panel and list take no more
  // than the form's designed size, and never below the window's minimum size.
  void InitialUpdate();
  // Has the commands connect their libraries right after the window's first paint.
  void ConnectLibrariesAfterFirstPaint() { m_connectAfterPaint = true; }

  // The menu command or toolbar button with a command id (e.g. 32771); nullptr if none.
  QAction* Command(int id) const;

  RecordCommands& Commands() const { return *m_commands; }
  AuditCommands& Audit() const { return *m_audit; }
  SearchPanel* Panel() const { return m_panel; }
  RecordListView* List() const { return m_list; }
  QToolBar* ToolBar() const { return m_toolBar; }
  QMenu* ContextMenu() const { return m_contextMenu; }
  // "Make report…" (32786), in the Report menu and the list's context menu.
  QAction* MakeReportAction() const { return makeReportAct; }
  StatusTexts& Status() const { return *m_status; }
  // The open trend chart, or nullptr.
  TrendWindow* Trend() const;

  // The form's designed size (628 x 200 dialog units of the window's font), in pixels.
  QSize FormSize() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void createActions();
  void createMenus();
  void createToolBar();
  void createContextMenu();
  void about();
  // Trend: the chart of the listed records of the selected row's item (the first listed item
  // when no row is selected). One chart window; the command shows it again with the list as it
  // is now.
  void showTrend();
  // Selects the list row of a record the chart reported, if the record is still listed.
  void selectRecord(int row, int recordId);

  std::unique_ptr<RecordCommands> m_commands;
  std::unique_ptr<AuditCommands> m_audit;
  SearchPanel* m_panel;
  RecordListView* m_list;
  QToolBar* m_toolBar = nullptr;
  QMenu* m_contextMenu = nullptr;
  StatusTexts* m_status = nullptr;
  bool m_connectAfterPaint = false;
  QPointer<TrendWindow> m_trend;  // deletes itself when closed

  // System menu.
  QAction* autoImportAct = nullptr;
  QAction* localImportAct = nullptr;
  QAction* manualImportAct = nullptr;
  QAction* closeAct = nullptr;
  // Datamanager menu.
  QAction* editAct = nullptr;
  QAction* exportAct = nullptr;
  QAction* deleteAct = nullptr;
  QAction* analyteReplaceAct = nullptr;
  QAction* historyAct = nullptr;
  QAction* deletedRecordsAct = nullptr;
  QAction* exportAuditAct = nullptr;
  QAction* verifyAuditAct = nullptr;
  // Report menu.
  QAction* createReportAct = nullptr;
  QAction* reportTemplateAct = nullptr;
  QAction* innerTemplateAct = nullptr;
  QAction* makeReportAct = nullptr;
  // View menu (the bars' own toggle actions).
  QAction* toolBarAct = nullptr;
  QAction* statusBarAct = nullptr;
  QAction* trendAct = nullptr;  // also on the toolbar and in the context menu
  // Help menu.
  QAction* aboutAct = nullptr;
  // Context menu of the list.
  QAction* selectAllAct = nullptr;
  QAction* deselectAllAct = nullptr;
  QAction* cancelChecksAct = nullptr;
};
