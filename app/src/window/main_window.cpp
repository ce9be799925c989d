/*
 * Builds the program's main window, with a search panel above the record list, a toolbar, menus, a
 * list context menu and a status bar, and wires them to the RecordCommands and AuditCommands
 * objects it owns. The constructor gives the commands lambdas that read the panel's criteria and
 * the list's selected row when they are needed, so the commands never hold the widgets themselves.
 * createActions() makes each action once and stores its command id as data; the toolbar, menus and
 * context menu reuse those same objects, so it must run before the other create functions. On
 * request, the library connection waits until the first paint, and closing is refused while the
 * commands report busy.
 */
#include "window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <vector>

#include "audit/audit_commands.h"
#include "audit/audit_texts.h"
#include "dialogs/about_dialog.h"
#include "commands/record_commands.h"
#include "commands/user_prompt.h"
#include "program_images.h"
#include "records/record_list_model.h"
#include "records/record_list_view.h"
#include "search/search_panel.h"
#include "search/completion.h"
#include "texts.h"
#include "trend/trend_window.h"
#include "window/status.h"

namespace {

// Starting size only; InitialUpdate() later shrinks it to the form's designed size.
constexpr int kInitialWidth = 1440;
constexpr int kInitialHeight = 900;
// Every toolbar button, Trend included, is fixed to this size whatever its image measures.
constexpr int kButtonWidth = 125;
constexpr int kButtonHeight = 69;
// Rows of the record list that stay visible however small the window is made.
constexpr int kMinimumListRows = 4;

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(texts::Tr(texts::kAppTitle));
  setWindowIcon(QIcon(ProgramIcon(64)));
  resize(kInitialWidth, kInitialHeight);

  // The commands come first because the list takes its model from them and the audit commands are
  // built on a reference to them.
  m_commands = std::make_unique<RecordCommands>(this);
  m_audit = std::make_unique<AuditCommands>(*m_commands, this);

  auto* form = new QWidget(this);
  form->setObjectName("form");
  m_panel = new SearchPanel(form);
  m_list = new RecordListView(form);
  m_list->setObjectName("recordList");
  m_list->setModel(m_commands->Model());
  // Header, four default rows and the frame on both sides; with a 25-pixel header, 30-pixel rows
  // and a 1-pixel frame that is 25 + 120 + 2 = 147 pixels.
  m_list->setMinimumHeight(m_list->horizontalHeader()->sizeHint().height() +
                           kMinimumListRows * m_list->verticalHeader()->defaultSectionSize() +
                           2 * m_list->frameWidth());
  auto* formLayout = new QVBoxLayout(form);
  formLayout->setContentsMargins(0, 0, 0, 0);
  formLayout->addWidget(m_panel);
  formLayout->addWidget(m_list, 1);
  setCentralWidget(form);

  // These lambdas capture the window and run on each call, so a search reads the panel as it is at
  // that moment and not as it was at start-up.
  m_commands->SetCriteriaSource([this] { return m_panel->CurrentTexts(); });
  m_commands->SetSelectionSource([this] { return m_list->SelectedRow(); });
  m_audit->SetSelectionSource([this] { return m_list->SelectedRow(); });
  // Only ever widens the panel's range: a start earlier than the panel's start moves it back, an
  // end later than its end moves it on, and unparsable text in the yyyy/MM/dd format is ignored.
  // If the records begin ten days before the panel's start but end inside its range, only the
  // start moves.
  m_commands->SetDateRangeCover([this](const QString& first, const QString& last) {
    const QDate from = QDate::fromString(first, "yyyy/MM/dd");
    const QDate to = QDate::fromString(last, "yyyy/MM/dd");
    if (from.isValid() && from < m_panel->DateFrom()->date()) m_panel->DateFrom()->setDate(from);
    if (to.isValid() && to > m_panel->DateTo()->date()) m_panel->DateTo()->setDate(to);
  });
  // The panel's Search button runs the search, which fills the model the list shows.
  connect(m_panel, &SearchPanel::searchRequested, m_commands.get(), &RecordCommands::RunSearch);
  // Model names the commands find go to the panel, which adds them to what it offers.
  connect(m_commands.get(), &RecordCommands::modelNamesListed, m_panel,
          &SearchPanel::AddModelNames);

  // The toolbar, menus and context menu all add the action pointers made here, so this call must
  // come first.
  createActions();
  createToolBar();
  createMenus();
  createContextMenu();
  // Parented to the status bar, which then owns both this object and its labels.
  m_status = new StatusTexts(statusBar());
  connect(m_commands.get(), &RecordCommands::readStatusChanged, m_status, &StatusTexts::Show);
  connect(m_commands.get(), &RecordCommands::presenceChanged, m_status, &StatusTexts::ShowPresence);

  // The form's tab order: Search first (it has the focus at start-up, so no completion popup
  // opens by itself), then the list, then the criteria fields and Reset.
  setTabOrder(m_panel->SearchButton(), m_list);
  setTabOrder(m_list, m_panel->ItemEdit());
  // Focus on Search rather than an edit field, so no completion popup opens at start-up.
  m_panel->SearchButton()->setFocus();
}

MainWindow::~MainWindow() {
  // The commands stop and join the device readers before the widgets go.
  m_audit.reset();
  // The audit commands go first because they hold a reference to these commands.
  m_commands.reset();
}

void MainWindow::createActions() {
  RecordCommands* commands = m_commands.get();
  // Each action is a child of the window, so Command() can find it with findChildren, and it keeps
  // its id as data for that lookup.
  auto make = [this](const QString& text, int id) {
    auto* action = new QAction(text, this);
    action->setData(id);
    return action;
  };

  autoImportAct = make(tr("AutoImport"), 32771);
  connect(autoImportAct, &QAction::triggered, commands, &RecordCommands::OnAutoImport);
  localImportAct = make(tr("LoaclImport"), 32772);
  connect(localImportAct, &QAction::triggered, commands, &RecordCommands::OnLoaclImport);
  manualImportAct = make(tr("manua Import"), 32773);
  connect(manualImportAct, &QAction::triggered, commands, &RecordCommands::OnManuaImport);
  // Goes through close(), so closeEvent() can refuse it while the commands are busy.
  closeAct = make(tr("Close"), 32774);
  // Close ends the program exactly as the title bar's close button does.
  connect(closeAct, &QAction::triggered, this, &QWidget::close);

  editAct = make(tr("Edit"), 32775);
  connect(editAct, &QAction::triggered, commands, &RecordCommands::OnEdit);
  exportAct = make(tr("Export"), 32776);
  connect(exportAct, &QAction::triggered, commands, &RecordCommands::OnExport);
  deleteAct = make(tr("Delete"), 32777);
  connect(deleteAct, &QAction::triggered, commands, &RecordCommands::OnDelete);
  analyteReplaceAct = make(tr("AnalyteReplace"), 32778);
  connect(analyteReplaceAct, &QAction::triggered, commands, &RecordCommands::OnAnalyteReplace);
  AuditCommands* audit = m_audit.get();
  historyAct = make(texts::Tr(texts::kHistory), 32790);
  connect(historyAct, &QAction::triggered, audit, &AuditCommands::OnHistory);
  deletedRecordsAct = make(texts::Tr(texts::kDeletedRecords), 32791);
  connect(deletedRecordsAct, &QAction::triggered, audit, &AuditCommands::OnDeletedRecords);
  exportAuditAct = make(texts::Tr(texts::kExportAuditTrail), 32792);
  connect(exportAuditAct, &QAction::triggered, audit, &AuditCommands::OnExportAuditTrail);
  verifyAuditAct = make(texts::Tr(texts::kVerifyAuditTrail), 32793);
  connect(verifyAuditAct, &QAction::triggered, audit, &AuditCommands::OnVerifyAuditTrail);

  createReportAct = make(tr("CreateReport"), 32779);
  connect(createReportAct, &QAction::triggered, commands, &RecordCommands::OnCreateReport);
  reportTemplateAct = make(tr("ReportTemplate"), 32780);
  reportTemplateAct->setEnabled(false);  // no command behind it
  innerTemplateAct = make(tr("InnerTemplate"), 32784);
  connect(innerTemplateAct, &QAction::triggered, commands, &RecordCommands::OnInnerTemplate);
  makeReportAct = make(tr("Make report\u2026"), 32786);
  connect(makeReportAct, &QAction::triggered, commands, &RecordCommands::OnMakeReport);

  // Checkable and checked at start because the status bar is visible at start; toggling shows or
  // hides the bar.
  statusBarAct = make(tr("Statusbar(&S)"), 59393);
  statusBarAct->setCheckable(true);
  statusBarAct->setChecked(true);
  connect(statusBarAct, &QAction::toggled, statusBar(), &QWidget::setVisible);

  // Handled by the window itself, not the commands, because the chart window belongs to the
  // window.
  trendAct = make(tr("Trend"), 32785);
  connect(trendAct, &QAction::triggered, this, &MainWindow::showTrend);

  aboutAct = make(tr("About Vorlix(&A)..."), 57664);
  connect(aboutAct, &QAction::triggered, this, &MainWindow::about);

  selectAllAct = make(texts::Tr(texts::kSelectAll), 32781);
  connect(selectAllAct, &QAction::triggered, commands, &RecordCommands::OnSelectAll);
  deselectAllAct = make(texts::Tr(texts::kDeselectAll), 32782);
  connect(deselectAllAct, &QAction::triggered, commands, &RecordCommands::OnDeselectAll);
  cancelChecksAct = make(texts::Tr(texts::kCancelChecks), 32783);
  connect(cancelChecksAct, &QAction::triggered, commands, &RecordCommands::OnCancelChecks);
}

void MainWindow::createToolBar() {
  // Flat, docked at the top, movable (gripper), with tooltips; the buttons show only images.
  m_toolBar = new QToolBar(tr("Toolbar"), this);
  m_toolBar->setObjectName("toolBar");
  m_toolBar->setMovable(true);
  m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
  m_toolBar->setIconSize(QSize(kToolbarImageWidth, kToolbarImageHeight));
  m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // The images and the buttons are matched by index, so the image list must hold at least
  // kToolbarImageCount images in the same order as the array below.
  const QVector<QPixmap> images = ToolbarImages();
  QAction* const buttons[kToolbarImageCount] = {autoImportAct, localImportAct, manualImportAct,
                                                createReportAct, editAct, exportAct,
                                                deleteAct, analyteReplaceAct};
  for (int i = 0; i < kToolbarImageCount; ++i) {
    buttons[i]->setIcon(QIcon(images[i]));
    buttons[i]->setIconVisibleInMenu(false);  // the menus show texts only
    m_toolBar->addAction(buttons[i]);
    // widgetForAction() can return null, so the size and tooltip are set only when a button widget
    // exists.
    if (QWidget* button = m_toolBar->widgetForAction(buttons[i])) {
      button->setFixedSize(kButtonWidth, kButtonHeight);
      button->setToolTip(buttons[i]->text());
    }
  }
  // The Trend button's image is drawn by TrendWindow at the toolbar's image size instead of coming
  // from the image list.
  trendAct->setIcon(
      QIcon(TrendWindow::ToolbarImage(QSize(kToolbarImageWidth, kToolbarImageHeight), tr("Trend"))));
  m_toolBar->addAction(trendAct);
  if (QWidget* button = m_toolBar->widgetForAction(trendAct)) {
    button->setFixedSize(kButtonWidth, kButtonHeight);
    button->setToolTip(trendAct->text());
  }
  addToolBar(Qt::TopToolBarArea, m_toolBar);
  // The toolbar's own show/hide action; it is the toolbar's child, and since findChildren searches
  // all descendants, Command() still finds it by the id set here.
  toolBarAct = m_toolBar->toggleViewAction();
  toolBarAct->setText(tr("Toolbar(&T)"));
  toolBarAct->setData(59392);
}

void MainWindow::createMenus() {
  // The same action objects appear in several menus and on the toolbar, so enabling, disabling or
  // checking one shows everywhere it appears.
  QMenu* systemMenu = menuBar()->addMenu(tr("System"));
  systemMenu->addAction(autoImportAct);
  systemMenu->addAction(localImportAct);
  systemMenu->addAction(manualImportAct);
  systemMenu->addSeparator();
  systemMenu->addAction(closeAct);

  QMenu* dataMenu = menuBar()->addMenu(tr("Datamanager"));
  dataMenu->addAction(editAct);
  dataMenu->addAction(exportAct);
  dataMenu->addAction(deleteAct);
  dataMenu->addAction(analyteReplaceAct);
  dataMenu->addSeparator();
  dataMenu->addAction(historyAct);
  dataMenu->addAction(deletedRecordsAct);
  dataMenu->addAction(exportAuditAct);
  dataMenu->addAction(verifyAuditAct);

  QMenu* reportMenu = menuBar()->addMenu(tr("Report"));
  reportMenu->addAction(createReportAct);
  reportMenu->addAction(reportTemplateAct);
  reportMenu->addAction(innerTemplateAct);
  reportMenu->addSeparator();
  reportMenu->addAction(makeReportAct);

  QMenu* viewMenu = menuBar()->addMenu(tr("View(&V)"));
  viewMenu->addAction(toolBarAct);
  viewMenu->addAction(statusBarAct);
  viewMenu->addSeparator();
  viewMenu->addAction(trendAct);

  QMenu* helpMenu = menuBar()->addMenu(tr("Help(&H)"));
  helpMenu->addAction(aboutAct);
}

void MainWindow::createContextMenu() {
  m_contextMenu = new QMenu(this);
  m_contextMenu->addAction(selectAllAct);
  m_contextMenu->addAction(deselectAllAct);
  m_contextMenu->addAction(cancelChecksAct);
  m_contextMenu->addSeparator();
  m_contextMenu->addAction(trendAct);
  m_contextMenu->addAction(historyAct);
  m_contextMenu->addAction(makeReportAct);
  // Without the custom policy, customContextMenuRequested would not be emitted.
  m_list->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
    // The reported position is in viewport coordinates, so it is mapped from the viewport and not
    // from the list widget.
    m_contextMenu->popup(m_list->viewport()->mapToGlobal(position));
  });
}

// Linear search over every QAction under the window, menus and toolbar included; the first match
// wins. Separators are skipped because their data is empty and would read as id 0.
QAction* MainWindow::Command(int id) const {
  for (QAction* action : findChildren<QAction*>()) {
    if (!action->isSeparator() && action->data().toInt() == id) return action;
  }
  return nullptr;
}

QSize MainWindow::FormSize() const {
  // Dialog units: a quarter of the font's average character width, an eighth of its height.
  const QFontMetrics metrics = fontMetrics();
  // The 52 letters measure twice the average width of one character; adding 1 and halving rounds
  // it. A width of 364 pixels gives 14, then (14 + 1) / 2 = 7.
  const int average =
      (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 +
       1) / 2;
  // With an average of 7 and a height of 16 this gives 628 * 7 / 4 = 1099 by 200 * 16 / 8 = 400
  // pixels.
  return QSize(628 * average / 4, 200 * metrics.height() / 8);
}

void MainWindow::InitialUpdate() {
  // Polishing and activating the layout first make the central widget's size current, so the extra
  // space measured next is right.
  ensurePolished();
  if (layout() != nullptr) layout()->activate();
  const QSize form = FormSize();
  const QWidget* central = centralWidget();
  // The room taken by the menu bar, toolbar and status bar around the form.
  const int extraWidth = width() - central->width();
  const int extraHeight = height() - central->height();
  // std::min only ever shrinks the window. A 1440x900 window with a 1440x780 central widget has
  // 120 extra pixels of height, so a 1099x400 form gives 1099x520.
  QSize wanted(std::min(width(), form.width() + extraWidth),
               std::min(height(), form.height() + extraHeight));
  // On a small or scaled screen the whole window stays on the screen; the window manager's
  // frame is not known before it has framed the window, so a tenth is left for it.
  if (screen() != nullptr) wanted = wanted.boundedTo(screen()->availableGeometry().size() * 0.9);
  // The minimum size hint wins over both the form size and the screen bound.
  resize(wanted.expandedTo(minimumSizeHint()));
}

void MainWindow::about() {
  CAboutDlg about(this);
  // Run through UserPrompt rather than exec(), so the dialog is shown the same way as the
  // program's other dialogs.
  UserPrompt::Current().RunDialog(&about);
}

TrendWindow* MainWindow::Trend() const { return m_trend; }

void MainWindow::showTrend() {
  const auto& rows = m_commands->RowRecords();
  // With no listed records no chart window is made or updated; only the message is shown.
  if (rows.empty()) {
    ShowMessage(this, texts::Tr(texts::kNoData));
    return;
  }
  std::vector<TrendWindow::Listed> listed;
  listed.reserve(rows.size());
  // Each record is copied by value together with its list row, so the chart does not depend on the
  // model's storage afterwards.
  for (const auto& [row, record] : rows) listed.push_back({row, *record});
  std::string item;
  if (const auto selected = rows.find(m_list->SelectedRow()); selected != rows.end()) {
    const TestRecord& record = *selected->second;
    // Analyte is a fixed char array that may fill its whole size; strnlen stops at its end when no
    // terminator is present. With no selected row the item stays empty.
    item.assign(record.Analyte, strnlen(record.Analyte, sizeof(record.Analyte)));
  }
  // m_trend is a QPointer, so it becomes null once a closed chart deletes itself, and the next
  // command builds a new chart.
  if (!m_trend) {
    m_trend = new TrendWindow(this);
    m_trend->setAttribute(Qt::WA_DeleteOnClose);
    m_trend->SetDialogs({{}, {}, [](QWidget* parent, const QString& text) {
                           ShowMessage(parent, text);
                         }});
    // A clicked chart point selects its record in the list.
    connect(m_trend, &TrendWindow::pointClicked, this, &MainWindow::selectRecord);
  }
  // Replaces the chart's records on every call, including when the chart is already open.
  m_trend->SetRecords(std::move(listed), item);
  m_trend->show();
  m_trend->raise();
  m_trend->activateWindow();
}

void MainWindow::selectRecord(int row, int recordId) {
  const auto& rows = m_commands->RowRecords();
  auto found = rows.find(row);
  // The row a chart point carries may be stale after the list was searched again, so the row is
  // trusted only when its record's ID matches; otherwise the record is looked up by ID, and
  // nothing happens if it is no longer listed.
  if (found == rows.end() || found->second->ID != recordId) {
    found = std::find_if(rows.begin(), rows.end(),
                         [recordId](const auto& entry) { return entry.second->ID == recordId; });
    if (found == rows.end()) return;
  }
  m_list->selectRow(found->first);
  m_list->scrollTo(m_list->model()->index(found->first, 0));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // An import or export in progress finishes first; its busy dialog says so.
  if (m_commands->Busy()) {
    // Ignoring the event keeps the window open; this covers the Close command too, since it calls
    // close().
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

bool MainWindow::event(QEvent* event) {
  if (event->type() == QEvent::Paint && m_connectAfterPaint) {
    // Cleared before queuing, so one request causes only one connection, whatever further paints
    // follow.
    m_connectAfterPaint = false;
    // The zero-delay timer runs the connection after the paint event has finished, so the window
    // is on screen before the possibly slow connection starts.
    QTimer::singleShot(0, m_commands.get(), &RecordCommands::ConnectLibraries);
  }
  return QMainWindow::event(event);
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // Popups the panel placed in screen coordinates would stay behind when the window moves, so they
  // are hidden.
  m_panel->HidePopups();
}
