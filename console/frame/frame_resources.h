// frame_resources.h - the console's user-interface resources as data: command ids, menus 128, 131
// and 140, tool bar 128, accelerator table 128, prompt strings and the status bar's panes.
#ifndef PELLIMOR_FRAME_RESOURCES_H
#define PELLIMOR_FRAME_RESOURCES_H

#include <QKeyCombination>
#include <QString>
#include <array>
#include <cstddef>

namespace pellimor {

// Command ids of the console and of the framework commands its resources carry.
enum CommandId : int {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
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

// Resource ids.
enum ResourceId : int {
    IDR_MAINFRAME = 128, // main menu, tool bar, accelerators, program icon
    IDR_TRAY_MENU = 131,
    IDR_LIST_MENU = 140,
    IDD_ABOUTBOX = 100,
};

// Ids of the bars and panes.
enum BarId : int {
    ID_SEPARATOR = 0,
    ID_INDICATOR_CAPS = 59137,
    ID_INDICATOR_NUM = 59138,
    ID_INDICATOR_SCRL = 59139,
    AFX_IDW_TOOLBAR = 0xE800,
    AFX_IDW_STATUS_BAR = 0xE801,
    ID_MENU_BAR = 0xE858,
};

enum class MenuRowKind {
    Popup, // starts a pop-up; the rows after it up to the next Popup row belong to it
    Item,
    Separator,
};

struct MenuRow {
    MenuRowKind kind;
    int id; // command of an Item; 0 otherwise
    const char* text;
};

constexpr MenuRow popup(const char* text) {
    return {MenuRowKind::Popup, 0, text};
}
constexpr MenuRow item(int id, const char* text) {
    return {MenuRowKind::Item, id, text};
}
constexpr MenuRow separator() {
    return {MenuRowKind::Separator, 0, ""};
}

// Main menu 128: four pop-ups.
constexpr std::array<MenuRow, 23> kMainMenu = {{
    popup("&Vigrel"),
    item(ID_FILE_NEW, "New Website\tCtrl+N"),
    item(ID_NEW_FTP, "New FTP"),
    item(ID_NEW_POP3, "New POP3"),
    item(ID_NEW_SMTP, "New SMTP"),
    item(ID_NEW_TERMINAL_SERVICES, "New Terminal Services"),
    item(ID_NEW_TELNET, "New Telnet"),
    item(ID_NEW_COMMON_PORT, "New Common Port"),
    item(ID_EDIT_VIGREL, "Edit"),
    item(ID_DELETE_VIGREL, "Delete"),
    item(ID_CHECK_NOW, "Check immediately"),
    item(ID_VIEW_LOG, "View Log"),
    separator(),
    item(ID_APP_EXIT, "E&xit"),
    popup("Services"),
    item(ID_START_SERVICES, "Start Vigrel Services"),
    item(ID_STOP_SERVICES, "Stop Vigrel Services"),
    popup("&View"),
    item(ID_VIEW_TOOLBAR, "&Toolbar"),
    item(ID_VIEW_STATUS_BAR, "&Status Bar"),
    popup("&Help"),
    item(ID_OPEN_HELP, "&Help"),
    item(ID_APP_ABOUT, "&About Quorrane..."),
}};

// Tray menu 131: only its pop-up is shown, never the title.
constexpr std::array<MenuRow, 3> kTrayMenu = {{
    popup("ST"),
    item(ID_RESTORE, "&Restore"),
    item(ID_APP_EXIT, "&Exit"),
}};

// The list's context menu 140.
constexpr std::array<MenuRow, 6> kListMenu = {{
    popup("S"),
    item(ID_FILE_NEW, "New Website"),
    item(ID_EDIT_VIGREL, "Edit Website"),
    item(ID_DELETE_VIGREL, "Delete Website"),
    item(ID_CHECK_NOW, "Check immediately"),
    item(ID_VIEW_LOG, "View Log"),
}};

// Tool bar 128: button ids in order, 0 for the separator; image i of the strip belongs to the
// i-th button.
constexpr std::array<int, 12> kToolBar = {
    ID_FILE_NEW,      ID_NEW_FTP,         ID_NEW_POP3,      ID_NEW_SMTP, ID_NEW_TERMINAL_SERVICES,
    ID_NEW_TELNET,    ID_NEW_COMMON_PORT, ID_DELETE_VIGREL, 0,           ID_EDIT_VIGREL,
    ID_STOP_SERVICES, ID_START_SERVICES};
constexpr int kToolBarButtonWidth = 29;
constexpr int kToolBarButtonHeight = 26;
constexpr int kToolBarButtonCount = 11;

// Accelerator table 128.
struct AcceleratorRow {
    QKeyCombination key;
    int id;
};
constexpr std::array<AcceleratorRow, 14> kAccelerators = {{
    {Qt::CTRL | Qt::Key_N, ID_FILE_NEW},
    {Qt::CTRL | Qt::Key_O, ID_FILE_OPEN},
    {Qt::CTRL | Qt::Key_S, ID_FILE_SAVE},
    {Qt::CTRL | Qt::Key_P, ID_FILE_PRINT},
    {Qt::CTRL | Qt::Key_Z, ID_EDIT_UNDO},
    {Qt::CTRL | Qt::Key_X, ID_EDIT_CUT},
    {Qt::CTRL | Qt::Key_C, ID_EDIT_COPY},
    {Qt::CTRL | Qt::Key_V, ID_EDIT_PASTE},
    {Qt::ALT | Qt::Key_Backspace, ID_EDIT_UNDO},
    {Qt::SHIFT | Qt::Key_Delete, ID_EDIT_CUT},
    {Qt::CTRL | Qt::Key_Insert, ID_EDIT_COPY},
    {Qt::SHIFT | Qt::Key_Insert, ID_EDIT_PASTE},
    {QKeyCombination(Qt::Key_F6), ID_NEXT_PANE},
    {Qt::SHIFT | Qt::Key_F6, ID_PREV_PANE},
}};

// Prompt strings: the status-line prompt, "\n", the tool tip. Commands without a row have none.
struct PromptRow {
    int id;
    const char* text;
};
constexpr std::array<PromptRow, 15> kPrompts = {{
    {ID_FILE_NEW, "New Website Vigrel\nNew Website Vigrel"},
    {ID_NEW_FTP, "New FTP Vigrel\nNew FTP Vigrel"},
    {ID_NEW_POP3, "New POP3 Vigrel\nNew POP3 Vigrel"},
    {ID_NEW_SMTP, "New SMTP Vigrel\nNew SMTP Vigrel"},
    {ID_NEW_TERMINAL_SERVICES, "New Terminal Services Vigrel\nNew Terminal Services Vigrel"},
    {ID_NEW_TELNET, "New Telnet Vigrel\nNew Telnet Vigrel"},
    {ID_NEW_COMMON_PORT, "New Common Port Vigrel\nNew Common Port Vigrel"},
    {ID_DELETE_VIGREL, "Delete\nDelete"},
    {ID_EDIT_VIGREL, "Edit\nEdit"},
    {ID_STOP_SERVICES, "STOP\nSTOP"},
    {ID_START_SERVICES, "START\nSTART"},
    // the framework's commands
    {ID_APP_ABOUT, "Display program information, version number and support addresses\nAbout"},
    {ID_APP_EXIT, "Quit the application\nExit"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
}};

constexpr const char* kReadyText = "Ready"; // string 57345: the message pane when idle

// Status bar panes, in order.
enum class StatusPane { Message, Caps, Num, Scroll, Count };
struct PaneRow {
    int id;
    const char* text; // shown while the pane's lock key is on; the message pane shows prompts
};
constexpr std::array<PaneRow, static_cast<size_t>(StatusPane::Count)> kStatusPanes = {{
    {ID_SEPARATOR, ""},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
}};

template <size_t N> constexpr int countRows(const std::array<MenuRow, N>& menu, MenuRowKind kind) {
    int n = 0;
    for (const MenuRow& row : menu)
        n += row.kind == kind ? 1 : 0;
    return n;
}
static_assert(countRows(kMainMenu, MenuRowKind::Popup) == 4);
static_assert(kTrayMenu[0].kind == MenuRowKind::Popup && countRows(kTrayMenu, MenuRowKind::Popup) == 1);
static_assert(kListMenu[0].kind == MenuRowKind::Popup && countRows(kListMenu, MenuRowKind::Popup) == 1);
constexpr int countButtons() {
    int n = 0;
    for (int id : kToolBar)
        n += id != 0 ? 1 : 0;
    return n;
}
static_assert(countButtons() == kToolBarButtonCount);

// The status-line prompt and the tool tip of a command (Latin-1); empty when it has none.
QString statusPromptOf(int id);
QString toolTipOf(int id);

} // namespace pellimor

#endif
