// main_frame.h - the console's one top-level window: menu bar, tool bar, status bar, tray icon.
#ifndef PELLIMOR_MAIN_FRAME_H
#define PELLIMOR_MAIN_FRAME_H

#include "console/frame/frame_resources.h"
#include "console/frame/pellimor_doc.h"
#include "console/kit/tray_icon.h"
#include "console/store/config_record.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>
#include <vector>

class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class QTimer;

namespace pellimor {

class CPellimorView;
struct FrameRoutes;

constexpr int kFrameWidth = 630; // outer size, pixels
constexpr int kFrameHeight = 580;
constexpr const char* kFrameTitle = "Quorrane";
constexpr const char* kCreateFailedText = "Failed to create empty document.";

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // A frame with the desktop's notification-area icon.
    explicit CMainFrame(QWidget* parent = nullptr);
    // A frame with the given icon (tests pass a kit::FakeTrayIcon).
    explicit CMainFrame(std::unique_ptr<kit::TrayIcon> tray, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CPellimorView* m_pListView = nullptr; // not owned; the central widget

    // True when the frame, its bars and its view stand (the view bound the probe engine).
    bool isCreated() const { return m_created; }

    // Runs the handler of a command id through the routing table; false when none handles it.
    bool onCommand(int id);

    // Item commands (item_commands.cpp).
    void OnNewWebsite();
    void OnNewFtp();
    void OnNewPop3();
    void OnNewSmtp();
    void OnNewTerminalServices();
    void OnNewTelnet();
    void OnNewCommonPort();
    void OnEditVigrel();
    void OnDeleteVigrel();

    // Monitoring commands (monitor_commands.cpp).
    void OnStopServices();
    void OnStartServices();
    bool OnUpdateStopServices() const;  // the check mark of "Stop Vigrel Services"
    bool OnUpdateStartServices() const; // the check mark of "Start Vigrel Services"
    void OnCheckNow();
    void OnViewLog();
    void OnOpenHelpFile();

    // Window commands.
    void OnRestore();
    // The mouse on the tray icon: a double click restores, a right click shows the tray menu,
    // whose chosen command is posted to the frame.
    void OnTrayNotify(kit::TrayMouse what);

    // Whether monitoring is stopped (Stop ran last); items added or edited then are registered paused.
    bool monitoringStopped() const { return m_bStopped; }

    // Ends the program as Exit does. Open menus, message boxes and dialogs are closed first, as
    // Cancel; then the frame closes and emits closed().
    void requestExit();
    // A second start's request: the window is shown again and comes to the front, above it any
    // modal window that is open.
    void raiseRequest();

    // Refreshes what the update handlers and the bars decide: the Services check marks (menu and
    // tool bar) and the View toggles.
    void updateCommandStates();

    kit::TrayIcon* trayIcon() const { return m_trayIcon.get(); }
    QToolBar* toolBar() const { return m_wndToolBar; }
    QStatusBar* statusBarWidget() const { return m_wndStatusBar; }
    QLabel* pane(StatusPane which) const { return m_panes[static_cast<size_t>(which)]; }
    CPellimorDoc& document() { return m_doc; }
    // Whether a minimise hid the window to the tray (and the tray icon stands).
    bool hiddenToTray() const { return m_hiddenToTray; }

signals:
    // The frame has closed: the program ends.
    void closed();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    friend struct FrameRoutes;

    void PreCreateWindow();
    bool OnCreate();
    void createMenuBar();
    void createToolBar();
    // A command with a check mark (Services, View toggles): its menu item or button becomes
    // checkable and is kept for updateCommandStates. Other commands are left as they are.
    void trackCheckMark(int id, QAction* action);
    void createStatusBar();
    void createAccelerators();
    void createView();
    void fitOuterSize();

    void OnSize(bool minimised);
    void hideApplication();
    void setMessage(const QString& text);
    void updateLockKeys();

    // The framework's commands.
    void appAbout();
    void appExit();
    void fileOpen();
    void fileSave();
    void filePrint();
    void toggleToolBar();
    void toggleStatusBar();

    bool m_bStopped = false;
    bool m_created = false;
    bool m_outerFitted = false;
    bool m_hiddenToTray = false;
    std::unique_ptr<kit::TrayIcon> m_trayIcon;
    QStatusBar* m_wndStatusBar = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    std::array<QLabel*, static_cast<size_t>(StatusPane::Count)> m_panes{};
    std::vector<QAction*> m_stopActions; // menu item and button that carry a check mark
    std::vector<QAction*> m_startActions;
    QAction* m_toolBarToggle = nullptr;
    QAction* m_statusBarToggle = nullptr;
    QTimer* m_lockKeyTimer = nullptr;
    std::vector<QPointer<QWidget>> m_hiddenPopups; // owned windows hidden with the frame
    CPellimorDoc m_doc;
};

} // namespace pellimor

#endif
