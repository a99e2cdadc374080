// monitor_commands.cpp - Stop and Start of all points, Check immediately, View Log and Help.
#include "console/binding/probe_binding.h"
#include "console/frame/main_frame.h"
#include "console/kit/message_box.h"
#include "console/store/config_record.h"
#include "console/view/pellimor_view.h"
#include "console/view/selected_item.h"
#include "platform/shell_launch.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace pellimor {

namespace {

constexpr const char* kHelpFileName = "Quorrane.chm";

// The record behind the first selected row, or nullptr.
const VigrelRecord* selectedItem(const CPellimorView* view) {
    const int i = selectedItemIndex(view);
    return i < 0 ? nullptr : &g_ConfigImage.records[i];
}

// Every item's point gets cmd; items without a point are skipped.
void commandAll(PointCommand cmd) {
    for (uint32_t i = 0; i < g_ConfigImage.nCount; ++i)
        commandVigrel(g_ConfigImage.records[i], cmd);
}

// The path the engine logs rec under when its own path is empty: the name with ".log", in the
// current folder.
std::string defaultLogPath(const VigrelRecord& rec) {
    std::string path = std::string(rec.szName) + ".log";
    if (path.front() == '/') return path;
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

void CMainFrame::OnStopServices() {
    commandAll(PointCommand::Stop);
    m_bStopped = true;
    updateCommandStates();
    kit::messageBox(this, "Vigrel Services Stoped!");
}

void CMainFrame::OnStartServices() {
    commandAll(PointCommand::Start);
    m_bStopped = false;
    updateCommandStates();
    kit::messageBox(this, "Vigrel Services Sarted!");
}

bool CMainFrame::OnUpdateStopServices() const {
    return m_bStopped;
}

bool CMainFrame::OnUpdateStartServices() const {
    return !m_bStopped;
}

void CMainFrame::OnCheckNow() {
    if (const VigrelRecord* rec = selectedItem(m_pListView)) commandVigrel(*rec, PointCommand::CheckNow);
}

// Opens the item's log file with the desktop's opener; with no path set, the file the engine
// writes under the item's name, once it exists. A log file is never run, execute bit or not.
void CMainFrame::OnViewLog() {
    const VigrelRecord* rec = selectedItem(m_pListView);
    if (!rec) return;
    if (rec->szLogFile[0]) {
        platform::openDocument(rec->szLogFile);
        return;
    }
    const std::string path = defaultLogPath(*rec);
    if (fileExists(path)) platform::openDocument(path.c_str());
}

void CMainFrame::OnOpenHelpFile() {
    const std::string path =
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() + "/" + kHelpFileName;
    platform::openDocument(path.c_str());
}

} // namespace pellimor
