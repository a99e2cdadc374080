// main_frame.h - the console's one top-level window: menu bar, tool bar, status bar, tray icon.
#ifndef PELLIMOR_MAIN_FRAME_H
#define PELLIMOR_MAIN_FRAME_H

#include "console/config_record.h"

#include <QMainWindow>
#include <memory>

namespace pellimor {

class CPellimorView;
class TrayIcon;

// Command ids of the console.
enum CommandId : int {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_PRINT = 57607,
    ID_APP_EXIT = 57665,
    ID_APP_ABOUT = 57664,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_EDIT_VIGREL = 32773,
    ID_DELETE_VIGREL = 32774,
    ID_STOP_SERVICES = 32775,
    ID_START_SERVICES = 32777,
    ID_RESTORE = 32772,
    ID_CHECK_NOW = 32783,
    ID_VIEW_LOG = 32785,
    ID_NEW_FTP = 32788,
    ID_NEW_POP3 = 32789,
    ID_NEW_SMTP = 32790,
    ID_NEW_COMMON_PORT = 32791,
    ID_OPEN_HELP = 32796,
    ID_NEW_TELNET = 32797,
    ID_NEW_TERMINAL_SERVICES = 32798,
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    CPellimorView* m_pListView = nullptr; // not owned; the central widget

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

    // Whether monitoring is stopped (Stop ran last); items added or edited then are registered paused.
    bool monitoringStopped() const { return m_bStopped; }

private:
    bool m_bStopped = false;
};

} // namespace pellimor

#endif
