/*
 * Builds the main window's menus, toolbar and status bar around the view, and routes each command
 * to the view or the frame. Every menu command is created through AddCommand, which files it under
 * its id in m_commands. The connects and the toolbar then look commands up by id, so each command
 * must be added before it is connected or placed. Closing goes through OnClose and closeEvent,
 * which keeps the window open while the view is busy, and the first paint starts the view's
 * library connection.
 */
#include "main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMetaObject>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include "about_dlg.h"
#include "program_images.h"
#include "texts.h"
#include "user_prompt.h"
#include "vorlix_view.h"

namespace {

// This is the frame's opening size, and also the client size that InitialUpdate assumes before the
// view has a valid size.
constexpr int kFrameWidth = 1440;
constexpr int kFrameHeight = 900;
// Every toolbar button is fixed to this size.
constexpr int kButtonWidth = 125;
constexpr int kButtonHeight = 69;

// Toolbar resource 128, in button order.
constexpr int kToolbarCommands[kToolbarImageCount] = {32771, 32772, 32773, 32779,
                                                      32775, 32776, 32777, 32778};

}  // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
  setObjectName("128");
  setWindowTitle(texts::kAppTitle);
  setWindowIcon(QIcon(ProgramIcon(64)));
  resize(kFrameWidth, kFrameHeight);

  m_view = new CVorlixView(this);
  setCentralWidget(m_view);

  // Menu 128.
  QMenu* system = menuBar()->addMenu("System");
  AddCommand(system, 32771, "AutoImport");
  AddCommand(system, 32772, "LoaclImport");
  AddCommand(system, 32773, "manua Import");
  system->addSeparator();
  AddCommand(system, 32774, "Close");
  QMenu* data = menuBar()->addMenu("Datamanager");
  AddCommand(data, 32775, "Edit");
  AddCommand(data, 32776, "Export");
  AddCommand(data, 32777, "Delete");
  AddCommand(data, 32778, "AnalyteReplace");
  QMenu* report = menuBar()->addMenu("Report");
  AddCommand(report, 32779, "CreateReport");
  AddCommand(report, 32780, "ReportTemplate")->setEnabled(false);  // no handler
  AddCommand(report, 32784, "InnerTemplate");
  QMenu* view = menuBar()->addMenu("View(&V)");
  QMenu* help = menuBar()->addMenu("Help(&H)");
  AddCommand(help, 57664, "About Vorlix(&A)...");

  CVorlixView* v = m_view;
  // Command() returns nullptr for an id that was never added; every id connected here was added
  // above.
  connect(Command(32771), &QAction::triggered, v, &CVorlixView::OnAutoImport);
  connect(Command(32772), &QAction::triggered, v, &CVorlixView::OnLoaclImport);
  connect(Command(32773), &QAction::triggered, v, &CVorlixView::OnManuaImport);
  connect(Command(32774), &QAction::triggered, this, &CMainFrame::OnClose);
  connect(Command(32775), &QAction::triggered, v, &CVorlixView::OnEdit);
  connect(Command(32776), &QAction::triggered, v, &CVorlixView::OnExport);
  connect(Command(32777), &QAction::triggered, v, &CVorlixView::OnDelete);
  connect(Command(32778), &QAction::triggered, v, &CVorlixView::OnAnalyteReplace);
  connect(Command(32779), &QAction::triggered, v, &CVorlixView::OnCreateReport);
  connect(Command(32784), &QAction::triggered, v, &CVorlixView::OnInnerTemplate);
  connect(Command(57664), &QAction::triggered, this, &CMainFrame::OnAbout);

  // Toolbar 128: flat, docked at the top, movable (gripper), with tooltips.
  m_toolBar = new QToolBar("Toolbar", this);
  m_toolBar->setObjectName("59392");
  m_toolBar->setMovable(true);
  m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
  m_toolBar->setIconSize(QSize(kToolbarImageWidth, kToolbarImageHeight));
  m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // The loop reads images[0] to images[kToolbarImageCount - 1], so ToolbarImages must return at
  // least that many. Slot i pairs images[i] with kToolbarCommands[i].
  const QVector<QPixmap> images = ToolbarImages();
  for (int i = 0; i < kToolbarImageCount; ++i) {
    QAction* command = Command(kToolbarCommands[i]);
    command->setIcon(QIcon(images[i]));
    m_toolBar->addAction(command);
    // The button widget exists only once the action is on the toolbar, which is why it is looked
    // up after addAction.
    if (QWidget* button = m_toolBar->widgetForAction(command)) {
      button->setFixedSize(kButtonWidth, kButtonHeight);
      button->setToolTip(command->text());
    }
  }
  addToolBar(Qt::TopToolBarArea, m_toolBar);
  QAction* toolbarToggle = m_toolBar->toggleViewAction();
  toolbarToggle->setText("Toolbar(&T)");
  // The toggle is registered under 59392 like the menu commands, so Command(59392) returns the
  // toolbar's show/hide toggle.
  toolbarToggle->setObjectName("59392");
  view->addAction(toolbarToggle);
  m_commands[59392] = toolbarToggle;

  // Status bar: a text pane, then the caps-lock, num-lock and scroll-lock indicators.
  statusBar()->setObjectName("59393");
  statusBar()->showMessage(texts::kReady);
  m_capsPane = new QLabel("CAP", this);
  m_numPane = new QLabel("NUM", this);
  m_scrollPane = new QLabel("SCRL", this);
  for (QLabel* pane : {m_capsPane, m_numPane, m_scrollPane}) {
    pane->setAlignment(Qt::AlignCenter);
    // Each pane's width is the width of "SCRL" plus 12 px, so all three panes share one width.
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance("SCRL") + 12);
    // Qt offers no portable query of the lock keys; the panes keep the original layout and show
    // as unlit indicators.
    pane->setEnabled(false);
    statusBar()->addPermanentWidget(pane);
  }
  QAction* statusToggle = view->addAction("Statusbar(&S)");
  statusToggle->setObjectName("59393");
  statusToggle->setCheckable(true);
  // It starts checked to match the visible status bar.
  statusToggle->setChecked(true);
  connect(statusToggle, &QAction::toggled, statusBar(), &QWidget::setVisible);
  m_commands[59393] = statusToggle;
}

CMainFrame::~CMainFrame() = default;

QAction* CMainFrame::AddCommand(QMenu* menu, int id, const char* text) {
  QAction* command = menu->addAction(QString::fromLatin1(text));
  command->setObjectName(QString::number(id));
  m_commands[id] = command;
  return command;
}

QAction* CMainFrame::Command(int id) const {
  auto found = m_commands.find(id);
  return found == m_commands.end() ? nullptr : found->second;
}

void CMainFrame::InitialUpdate() {
  // Shrink (never grow) the frame so that the view is no larger than the form's designed size.
  ensurePolished();
  // Polishing and activating the layout first makes the view's size reflect the layout before it
  // is read.
  if (layout() != nullptr) layout()->activate();
  const QSize form = m_view->FormSize();
  const QSize client = m_view->size().isValid() && m_view->width() > 0
                           ? m_view->size()
                           : QSize(kFrameWidth, kFrameHeight);
  // Example: a 1440 px frame around a 1400 px view gives 40 px extra, and a form 1000 px wide
  // gives min(1440, 1040) = 1040. A form larger than the view leaves the size unchanged.
  const int extraWidth = width() - client.width();
  const int extraHeight = height() - client.height();
  resize(std::min(width(), form.width() + extraWidth),
         std::min(height(), form.height() + extraHeight));
  m_view->SetUpForm();
}

void CMainFrame::OnClose() {
  hide();
  // The call is queued, so close() runs from the event loop after this command's handler has
  // returned; closeEvent may still refuse it.
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void CMainFrame::OnAbout() {
  CAboutDlg about(this);
  UserPrompt::Current().RunDialog(&about);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // An import or export in progress finishes first; its dialog says so.
  if (m_view->Busy()) {
    // The window is shown again because OnClose hid it before asking it to close; ignoring the
    // event keeps the program running.
    show();
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

bool CMainFrame::event(QEvent* event) {
  // Only the first paint after ConnectLibrariesAfterFirstPaint acts. The flag is cleared, and the
  // zero-delay timer runs ConnectLibraries after this paint has been delivered.
  if (event->type() == QEvent::Paint && m_connectAfterPaint) {
    m_connectAfterPaint = false;
    QTimer::singleShot(0, m_view, &CVorlixView::ConnectLibraries);
  }
  return QMainWindow::event(event);
}

void CMainFrame::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  m_view->HidePopups();
}
