// main_frame.cpp - the main frame: creation from the resource tables, command routing, minimise to
// the tray, restore, and the end of the program.
#include "console/frame/main_frame.h"

#include "console/frame/about_dlg.h"
#include "console/frame/context_menu.h"
#include "console/frame/frame_images.h"
#include "console/frame/lock_keys.h"
#include "console/kit/message_box.h"
#include "console/view/pellimor_view.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace pellimor {

// Command routing: the first row with the command's id runs. The list view's rows come first (it
// passes its five item commands on to the frame's handlers and prints), then the frame's, then
// the document's, then the application's. Commands without a row (the edit keys, F6) do nothing.
enum class Receiver { View, Frame, Document, App };

// handler is always a CMainFrame member, even on View, Document and App rows. The receiver only
// decides the row's order and whether it applies.
struct RouteRow {
    int id;
    Receiver receiver;
    void (CMainFrame::*handler)();
};

// onCommand stops at the first match. ID_FILE_NEW therefore runs through its View row when a list
// view exists and through its Frame row otherwise. ID_FILE_PRINT has only a View row, so it does
// nothing without the view.
struct FrameRoutes {
    static constexpr std::array<RouteRow, 27> kRows = {{
        {ID_FILE_NEW, Receiver::View, &CMainFrame::OnNewWebsite},
        {ID_EDIT_VIGREL, Receiver::View, &CMainFrame::OnEditVigrel},
        {ID_DELETE_VIGREL, Receiver::View, &CMainFrame::OnDeleteVigrel},
        {ID_CHECK_NOW, Receiver::View, &CMainFrame::OnCheckNow},
        {ID_VIEW_LOG, Receiver::View, &CMainFrame::OnViewLog},
        {ID_FILE_PRINT, Receiver::View, &CMainFrame::filePrint},

        {ID_FILE_NEW, Receiver::Frame, &CMainFrame::OnNewWebsite},
        {ID_EDIT_VIGREL, Receiver::Frame, &CMainFrame::OnEditVigrel},
        {ID_DELETE_VIGREL, Receiver::Frame, &CMainFrame::OnDeleteVigrel},
        {ID_STOP_SERVICES, Receiver::Frame, &CMainFrame::OnStopServices},
        {ID_START_SERVICES, Receiver::Frame, &CMainFrame::OnStartServices},
        {ID_CHECK_NOW, Receiver::Frame, &CMainFrame::OnCheckNow},
        {ID_VIEW_LOG, Receiver::Frame, &CMainFrame::OnViewLog},
        {ID_RESTORE, Receiver::Frame, &CMainFrame::OnRestore},
        {ID_NEW_FTP, Receiver::Frame, &CMainFrame::OnNewFtp},
        {ID_NEW_POP3, Receiver::Frame, &CMainFrame::OnNewPop3},
        {ID_NEW_SMTP, Receiver::Frame, &CMainFrame::OnNewSmtp},
        {ID_NEW_COMMON_PORT, Receiver::Frame, &CMainFrame::OnNewCommonPort},
        {ID_OPEN_HELP, Receiver::Frame, &CMainFrame::OnOpenHelpFile},
        {ID_NEW_TERMINAL_SERVICES, Receiver::Frame, &CMainFrame::OnNewTerminalServices},
        {ID_NEW_TELNET, Receiver::Frame, &CMainFrame::OnNewTelnet},
        {ID_APP_EXIT, Receiver::Frame, &CMainFrame::appExit},
        {ID_VIEW_TOOLBAR, Receiver::Frame, &CMainFrame::toggleToolBar},
        {ID_VIEW_STATUS_BAR, Receiver::Frame, &CMainFrame::toggleStatusBar},

        {ID_FILE_SAVE, Receiver::Document, &CMainFrame::fileSave},

        {ID_APP_ABOUT, Receiver::App, &CMainFrame::appAbout},
        {ID_FILE_OPEN, Receiver::App, &CMainFrame::fileOpen},
    }};
};

namespace {

// The lock-key poll interval. The timer exists only when readLockKeys returns a value.
constexpr int kLockKeyPollMs = 500;

// Closes what runs a nested event loop: pop-up menus, message boxes (as Cancel) and dialogs
// (rejected), shown or hidden with the frame. Their loops end once control returns to them.
void closeModalWindows() {
    // The guard caps the loop at 16 closes, so a pop-up that stays active after close() cannot
    // keep it spinning.
    for (int guard = 0; guard < 16 && QApplication::activePopupWidget(); ++guard)
        QApplication::activePopupWidget()->close();
    kit::closeOpenMessageBoxes();
    // Message boxes are left out because closeOpenMessageBoxes handled them. A dialog counts when
    // it is visible or flagged modal, so one hidden along with the frame is rejected too.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w);
            dialog && !qobject_cast<QMessageBox*>(w) &&
            (dialog->isVisible() || dialog->testAttribute(Qt::WA_ShowModal)))
            dialog->reject();
}

} // namespace

// Uses the system tray. The other constructor accepts any TrayIcon.
CMainFrame::CMainFrame(QWidget* parent) : CMainFrame(std::make_unique<kit::SystemTrayIcon>(), parent) {}

CMainFrame::CMainFrame(std::unique_ptr<kit::TrayIcon> tray, QWidget* parent)
    : QMainWindow(parent), m_trayIcon(std::move(tray)) {
    // Object names carry the resource and command ids, for example id128, so widgets can be found
    // by name.
    setObjectName(QStringLiteral("id%1").arg(IDR_MAINFRAME));
    PreCreateWindow();
    if (!OnCreate()) return;
    createView();
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::PreCreateWindow() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen, the area equals the frame's own size, so the window is placed at (0, 0).
    const QRect area = screen ? screen->geometry() : QRect(0, 0, kFrameWidth, kFrameHeight);
    resize(kFrameWidth, kFrameHeight); // the client size, until the window manager's frame is known
    // For example, a 1920 x 1080 screen at the origin with a 630 x 580 frame gives the position
    // (645, 250).
    move(area.x() + (area.width() - kFrameWidth) / 2, area.y() + (area.height() - kFrameHeight) / 2);
    setWindowIcon(programIcon());
    setWindowTitle(QString::fromLatin1(kFrameTitle));
}

// Once the window manager has put its frame around the window, the outer size becomes 630 x 580
// with the outer top-left corner where PreCreateWindow put it.
void CMainFrame::fitOuterSize() {
    // Runs once, and only for a visible window in normal state; minimised or maximised geometry
    // would give the wrong margins.
    if (m_outerFitted || !isVisible() || isMinimized() || isMaximized()) return;
    const QSize margins = frameGeometry().size() - geometry().size();
    // Zero margins mean the manager's frame is not known yet. A later Show, Move, Resize or
    // activation event tries again.
    if (margins.isNull()) return;
    m_outerFitted = true;
    const QPoint topLeft = pos();
    // Margins of 10 x 30 give a client size of 620 x 550. pos() is the outer top-left, and moving
    // back to it keeps that corner in place.
    resize(kFrameWidth - margins.width(), kFrameHeight - margins.height());
    move(topLeft);
}

bool CMainFrame::OnCreate() {
    createMenuBar();
    createToolBar();
    createStatusBar();
    createAccelerators();
    // Without a notification area the icon comes once one appears; until then minimising does
    // not hide.
    m_trayIcon->create(QString::fromLatin1(kFrameTitle), windowIcon()); // the one PreCreateWindow set
    connect(m_trayIcon.get(), &kit::TrayIcon::activated, this, &CMainFrame::OnTrayNotify);
    m_created = true;
    return true;
}

void CMainFrame::createMenuBar() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("id%1").arg(ID_MENU_BAR));
    // i is advanced only by fillPopup's return value. Each pass takes one Popup row and the items
    // after it.
    for (size_t i = 0; i < kMainMenu.size();) {
        QMenu* menu = bar->addMenu(QString::fromLatin1(kMainMenu[i].text));
        // The menus are named menu0 to menu3 by their place in the bar.
        menu->setObjectName(QStringLiteral("menu%1").arg(bar->actions().size() - 1));
        i = fillPopup(*menu, kMainMenu.data(), kMainMenu.size(), i);
        for (QAction* action : menu->actions()) {
            // The command id comes from the action's data. Separators are skipped before any
            // connection is made.
            const int id = action->data().toInt();
            if (action->isSeparator()) continue;
            connect(action, &QAction::triggered, this, [this, id] { onCommand(id); });
            trackCheckMark(id, action);
        }
        // Check marks are refreshed each time a menu opens.
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::updateCommandStates);
        connect(menu, &QMenu::hovered, this,
                [this](QAction* a) { setMessage(statusPromptOf(a->isSeparator() ? 0 : a->data().toInt())); });
        connect(menu, &QMenu::aboutToHide, this, [this] { setMessage(QString::fromLatin1(kReadyText)); });
    }
}

void CMainFrame::createToolBar() {
    m_wndToolBar = new QToolBar(QStringLiteral("Standard"), this);
    m_wndToolBar->setObjectName(QStringLiteral("id%1").arg(AFX_IDW_TOOLBAR));
    m_wndToolBar->setIconSize(QSize(kToolBarButtonWidth, kToolBarButtonHeight));
    m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_wndToolBar->setFloatable(true);
    m_wndToolBar->setMovable(true);
    // image counts buttons only, not separators. Because of the separator, Edit, the tenth entry,
    // takes strip image 8, the pencil.
    int image = 0;
    for (int id : kToolBar) {
        if (id == 0) {
            m_wndToolBar->addSeparator();
            continue;
        }
        QAction* action = m_wndToolBar->addAction(toolBarImage(image++), toolTipOf(id));
        action->setObjectName(QStringLiteral("id%1").arg(id));
        action->setData(id);
        action->setToolTip(toolTipOf(id));
        trackCheckMark(id, action);
        connect(action, &QAction::triggered, this, [this, id] { onCommand(id); });
        // The event filter shows this button's status prompt on Enter and Ready on Leave.
        if (QWidget* button = m_wndToolBar->widgetForAction(action)) {
            button->setObjectName(QStringLiteral("button%1").arg(id));
            button->installEventFilter(this);
        }
    }
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
}

// Only these four ids get checkable actions; every other id returns early. Stop and Start are kept
// in lists because they may be in both the menu and the tool bar.
void CMainFrame::trackCheckMark(int id, QAction* action) {
    switch (id) {
    case ID_STOP_SERVICES:
        m_stopActions.push_back(action);
        break;
    case ID_START_SERVICES:
        m_startActions.push_back(action);
        break;
    case ID_VIEW_TOOLBAR:
        m_toolBarToggle = action;
        break;
    case ID_VIEW_STATUS_BAR:
        m_statusBarToggle = action;
        break;
    default:
        return;
    }
    action->setCheckable(true);
}

void CMainFrame::createStatusBar() {
    m_wndStatusBar = new QStatusBar(this);
    m_wndStatusBar->setObjectName(QStringLiteral("id%1").arg(AFX_IDW_STATUS_BAR));
    for (size_t i = 0; i < kStatusPanes.size(); ++i) {
        auto* label = new QLabel(m_wndStatusBar);
        label->setObjectName(QStringLiteral("id%1").arg(kStatusPanes[i].id));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setIndent(3);
        m_panes[i] = label;
        // The message pane stretches over the free width. Each indicator pane is permanent and
        // sized for its text, plus an indent of 3 on each side and 8 more, so its width stays the
        // same when blank.
        if (i == static_cast<size_t>(StatusPane::Message)) {
            label->setText(QString::fromLatin1(kReadyText));
            m_wndStatusBar->addWidget(label, 1);
        } else {
            const QString text = QString::fromLatin1(kStatusPanes[i].text);
            label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 2 * label->indent() + 8);
            label->setAlignment(Qt::AlignCenter);
            m_wndStatusBar->addPermanentWidget(label);
        }
    }
    setStatusBar(m_wndStatusBar);
    // The panes are filled once now. The poll timer is created only when readLockKeys answers, so
    // without the extension the panes stay blank.
    updateLockKeys();
    if (readLockKeys()) {
        m_lockKeyTimer = new QTimer(this);
        connect(m_lockKeyTimer, &QTimer::timeout, this, &CMainFrame::updateLockKeys);
        m_lockKeyTimer->start(kLockKeyPollMs);
    }
}

void CMainFrame::createAccelerators() {
    int n = 0;
    for (const AcceleratorRow& row : kAccelerators) {
        auto* action = new QAction(this);
        action->setObjectName(QStringLiteral("accel%1").arg(n++));
        action->setData(row.id);
        action->setShortcut(QKeySequence(row.key));
        // The shortcut works whenever this window is active, including while a child widget has
        // focus.
        action->setShortcutContext(Qt::WindowShortcut);
        const int id = row.id;
        connect(action, &QAction::triggered, this, [this, id] { onCommand(id); });
        // Adding the action to the frame activates its shortcut, although it appears in no menu.
        addAction(action);
    }
}

void CMainFrame::createView() {
    auto* view = new CPellimorView(this);
    setCentralWidget(view);
    view->onContextMenu = [this, view](const QPoint& pos) { showListContextMenu(*this, view, pos); };
    // A non-zero result leaves m_created false and m_pListView unset, so onCommand skips the View
    // rows.
    if (view->OnCreate() != 0) {
        m_created = false;
        return;
    }
    view->OnInitialUpdate();
    m_pListView = view;
    // Sets the first check marks once the view exists.
    updateCommandStates();
}

bool CMainFrame::onCommand(int id) {
    for (const RouteRow& row : FrameRoutes::kRows) {
        if (row.id != id || (row.receiver == Receiver::View && !m_pListView)) continue;
        // A handler may destroy the frame. The QPointer is then null and the state update is
        // skipped.
        QPointer<CMainFrame> self(this);
        (this->*row.handler)();
        if (self) updateCommandStates();
        return true;
    }
    // false means no row matched, or only View rows matched and there is no view.
    return false;
}

void CMainFrame::updateCommandStates() {
    const bool stopChecked = OnUpdateStopServices();
    const bool startChecked = OnUpdateStartServices();
    for (QAction* a : m_stopActions)
        a->setChecked(stopChecked);
    for (QAction* a : m_startActions)
        a->setChecked(startChecked);
    // isHidden is used instead of isVisible, so the marks stay correct while the whole frame is
    // hidden in the tray.
    if (m_toolBarToggle) m_toolBarToggle->setChecked(m_wndToolBar && !m_wndToolBar->isHidden());
    if (m_statusBarToggle) m_statusBarToggle->setChecked(m_wndStatusBar && !m_wndStatusBar->isHidden());
}

void CMainFrame::setMessage(const QString& text) {
    if (QLabel* label = pane(StatusPane::Message)) label->setText(text);
}

void CMainFrame::updateLockKeys() {
    const std::optional<LockKeys> keys = readLockKeys();
    // Index 0, the message pane, is never touched. A failed read blanks all three indicators.
    const bool on[] = {false, keys && keys->caps, keys && keys->num, keys && keys->scroll};
    for (size_t i = 1; i < kStatusPanes.size(); ++i)
        if (m_panes[i]) m_panes[i]->setText(on[i] ? QString::fromLatin1(kStatusPanes[i].text) : QString());
}

bool CMainFrame::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::StatusTip:
        return true; // the message pane follows the menus and buttons itself
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate: {
        // The base class runs first, so the geometry is up to date before fitOuterSize measures
        // it.
        const bool handled = QMainWindow::event(e);
        fitOuterSize();
        return handled;
    }
    default:
        return QMainWindow::event(e);
    }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e) {
    if (auto* button = qobject_cast<QToolButton*>(watched); button && button->defaultAction()) {
        // Only tool buttons with a default action react, and that action's data holds the command
        // id.
        if (e->type() == QEvent::Enter) setMessage(statusPromptOf(button->defaultAction()->data().toInt()));
        if (e->type() == QEvent::Leave) setMessage(QString::fromLatin1(kReadyText));
    }
    return QMainWindow::eventFilter(watched, e);
}

void CMainFrame::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    // Every window-state change passes through OnSize, which acts only when the window ended up
    // minimised.
    if (e->type() == QEvent::WindowStateChange) OnSize(isMinimized());
    // Refreshed on activation because the lock keys may have changed while another window had
    // focus.
    if (e->type() == QEvent::ActivationChange && m_lockKeyTimer) updateLockKeys();
}

// However the window was minimised, it goes to the tray when the tray icon stands (added now if a
// notification area has appeared since); without one it stays minimised, so that it can always be
// found again.
void CMainFrame::OnSize(bool minimised) {
    // ensureShown adds the icon if a notification area has appeared since. false leaves the window
    // minimised.
    if (!minimised || !m_trayIcon->ensureShown()) return;
    // Queued so the hide happens after the state-change event is handled, not from inside it.
    QMetaObject::invokeMethod(this, &CMainFrame::hideApplication, Qt::QueuedConnection);
}

void CMainFrame::hideApplication() {
    // Checked again because the window may have been restored between queueing and running.
    if (!isMinimized() || !m_trayIcon->isShown()) return;
    m_hiddenPopups.clear();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && w->parentWidget() && w->parentWidget()->window() == this) {
            m_hiddenPopups.emplace_back(w);
            w->hide();
        }
    hide();
    m_hiddenToTray = true;
}

void CMainFrame::OnRestore() {
    m_hiddenToTray = false;
    // Clears only the minimised flag, so a maximised state is kept.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    for (const QPointer<QWidget>& w : m_hiddenPopups)
        if (w) w->show();
    m_hiddenPopups.clear();
}

void CMainFrame::OnTrayNotify(kit::TrayMouse what) {
    if (what == kit::TrayMouse::DoubleClick) {
        OnRestore();
        return;
    }
    if (what != kit::TrayMouse::RightClick) return;
    int id = 0;
    {
        // The menu lives in its own scope, so it is destroyed before the chosen command runs.
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("id%1").arg(IDR_TRAY_MENU));
        fillFirstPopup(menu, kTrayMenu);
        id = trackPopupMenu(menu, QCursor::pos());
    }
    // 0 means no item was chosen. Otherwise the command is queued and runs after the tray's event
    // handling returns.
    if (id != 0)
        QMetaObject::invokeMethod(
            this, [this, id] { onCommand(id); }, Qt::QueuedConnection);
}

void CMainFrame::requestExit() {
    QPointer<CMainFrame> self(this);
    // Closing the modal windows may end with the frame deleted, so close() runs only if the
    // QPointer still holds it.
    closeModalWindows();
    if (self) close();
}

void CMainFrame::raiseRequest() {
    OnRestore();
    // A modal window left open is brought in front of the restored frame.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->show();
        modal->raise();
        modal->activateWindow();
    }
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    // The close is always accepted, and closed() tells the owner the frame is finished.
    e->accept();
    emit closed();
}

void CMainFrame::appAbout() {
    CAboutDlg dlg(this);
    dlg.exec();
}

void CMainFrame::appExit() {
    requestExit();
}

void CMainFrame::fileOpen() {
    QPointer<CMainFrame> self(this);
    // The view reloads only when a file was opened and both the frame and the view still exist.
    if (m_doc.OnFileOpen(this) && self && m_pListView) m_pListView->OnInitialUpdate();
}

void CMainFrame::fileSave() {
    m_doc.OnFileSave(this);
}

void CMainFrame::filePrint() {
    m_doc.OnFilePrint(this);
}

void CMainFrame::toggleToolBar() {
    // Decides by the bar's own hidden flag, so toggling works even while the frame sits in the
    // tray.
    m_wndToolBar->setVisible(m_wndToolBar->isHidden());
}

void CMainFrame::toggleStatusBar() {
    m_wndStatusBar->setVisible(m_wndStatusBar->isHidden());
}

} // namespace pellimor
