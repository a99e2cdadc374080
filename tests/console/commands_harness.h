// commands_harness.h - a main frame on the real engine, the editor seam, and what the points hold.
#ifndef TESTS_CONSOLE_COMMANDS_HARNESS_H
#define TESTS_CONSOLE_COMMANDS_HARNESS_H

#include "console/binding/probe_binding.h"
#include "console/frame/main_frame.h"
#include "console/kit/message_box.h"
#include "console/kit/tray_icon.h"
#include "console/pages/add_vigrel_dlg.h"
#include "console/pages/page_base.h"
#include "console/store/config_record.h"
#include "console/store/record_text.h"
#include "console/view/pellimor_view.h"
#include "sondel/points.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace cmdtest {

using namespace pellimor;

// What a point holds, read through its own class.
struct PointSeen {
    bool exists = false;
    const void* identity = nullptr;
    std::string name;
    std::string host;
    uint16_t port = 0;
    uint32_t intervalSeconds = 0;
    bool paused = false;
    std::string user; // FTP, web, POP3 and SMTP points
};

template <class P> PointSeen seen(const void* identity) {
    const P* p = static_cast<const P*>(identity);
    PointSeen s;
    s.exists = true;
    s.identity = identity;
    s.name = p->m_pszName ? p->m_pszName : "";
    s.host = p->m_pszHost ? p->m_pszHost : "";
    s.port = p->m_wPort;
    s.intervalSeconds = p->m_nInterval;
    s.paused = p->m_bPaused.load() != 0;
    if constexpr (!std::is_same_v<P, CAllPoint>) s.user = p->m_pszUser ? p->m_pszUser : "";
    return s;
}

inline PointSeen pointOf(int32_t kind, int32_t slot) {
    PointState st;
    if (!readPointState(kind, slot, &st)) return {};
    switch (kind) {
    case KIND_WEBSITE:
        return seen<CWebPoint>(st.identity);
    case KIND_FTP:
        return seen<CFtpPoint>(st.identity);
    case KIND_POP3:
        return seen<CPop3Point>(st.identity);
    case KIND_SMTP:
        return seen<CSmtpPoint>(st.identity);
    case KIND_PORT:
        return seen<CAllPoint>(st.identity);
    default:
        return {};
    }
}

inline PointSeen pointOf(const VigrelRecord& rec) {
    return pointOf(rec.nKind, rec.nPointIndex);
}

inline VigrelRecord& record(int i) {
    return g_ConfigImage.records[i];
}

// The item editor answers through this while it lives: `edit` changes the scratch record,
// `answer` is what DoModal returns. Keeps the scratch record as the editor was given it.
class EditorSeam {
public:
    explicit EditorSeam(std::function<void(VigrelRecord&)> edit = {}, int answer = kit::kIdOk) {
        CAddVigrelDlg::setSeam([this, edit, answer](VigrelRecord& scratch) {
            ++m_calls;
            std::memcpy(&m_given, &scratch, sizeof m_given);
            m_scratchIsEditRecord = &scratch == &g_EditRecord && g_pEditRecord == &g_EditRecord;
            if (edit) edit(scratch);
            return answer;
        });
    }
    ~EditorSeam() { CAddVigrelDlg::setSeam({}); }
    EditorSeam(const EditorSeam&) = delete;
    EditorSeam& operator=(const EditorSeam&) = delete;

    int calls() const { return m_calls; }
    const VigrelRecord& given() const { return m_given; }
    bool scratchIsEditRecord() const { return m_scratchIsEditRecord; }

private:
    int m_calls = 0;
    VigrelRecord m_given{};
    bool m_scratchIsEditRecord = false;
};

// An editor that names the item and aims it at host:port.
inline std::function<void(VigrelRecord&)> naming(const char* name, const char* host = "127.0.0.1",
                                                 uint16_t port = 0) {
    return [=](VigrelRecord& r) {
        copyField(r.szName, name);
        if (host) copyField(r.szHost, host);
        if (port) r.wPort = port;
    };
}

// Runs fill on the editor once it is the active modal window (DoModal blocks the caller).
inline void whenEditorOpens(std::function<void(QWidget*)> fill) {
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, tries, fill] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!qobject_cast<CAddVigrelDlg*>(modal)) {
            if (++*tries < 400) return;
            poll->deleteLater(); // never opened; the caller's checks fail
            return;
        }
        poll->stop();
        poll->deleteLater();
        fill(modal);
    });
    poll->start(25);
}

// A box of the kind page, the editor's first tab (other pages reuse the same ids).
inline QLineEdit* box(QWidget* editor, int id) {
    const auto* dlg = qobject_cast<CAddVigrelDlg*>(editor);
    if (!dlg || dlg->pages().empty()) return nullptr;
    const QWidget* page = dlg->pages().front();
    return page->findChild<QLineEdit*>(QString("id%1").arg(id));
}

// Replaces the box's text as a user does: select all, type over it (a number box is never left
// empty, which would ask for a number).
inline void retype(QWidget* editor, int id, const QString& text) {
    QLineEdit* b = box(editor, id);
    if (!b) return;
    b->setFocus();
    b->selectAll();
    QTest::keyClicks(b, text);
}

inline void clickOk(QWidget* editor) {
    if (auto* ok = editor->findChild<QPushButton*>("id1")) QTest::mouseClick(ok, Qt::LeftButton);
}

// A main frame with its view, and no notification area.
inline std::unique_ptr<CMainFrame> openFrame() {
    return std::make_unique<CMainFrame>(std::make_unique<kit::FakeTrayIcon>(false));
}

// Row access of the list.
inline int rowCount(const CPellimorView* v) {
    return v->topLevelItemCount();
}
inline QString rowText(const CPellimorView* v, int row, int column = CPellimorView::kColumnName) {
    return v->topLevelItem(row)->text(column);
}
inline int rowData(const CPellimorView* v, int row) {
    return v->topLevelItem(row)->data(CPellimorView::kColumnName, CPellimorView::kRecordRole).toInt();
}
inline void selectRows(CPellimorView* v, std::initializer_list<int> rows) {
    v->clearSelection();
    for (int row : rows)
        v->topLevelItem(row)->setSelected(true);
}

// Empty when records, rows, item data and points agree; else what does not.
inline QString syncFault(const CPellimorView* v) {
    const uint32_t n = g_ConfigImage.nCount;
    if (n > static_cast<uint32_t>(MAX_VIGRELS)) return QString("count %1 above the limit").arg(n);
    if (rowCount(v) != static_cast<int>(n)) return QString("%1 rows for %2 records").arg(rowCount(v)).arg(n);
    std::set<std::pair<int32_t, int32_t>> held;
    for (uint32_t i = 0; i < n; ++i) {
        const VigrelRecord& r = record(static_cast<int>(i));
        const int row = static_cast<int>(i);
        if (rowText(v, row) != fieldText(r.szName))
            return QString("row %1 shows %2").arg(row).arg(rowText(v, row));
        if (rowData(v, row) != row) return QString("row %1 holds %2").arg(row).arg(rowData(v, row));
        if (r.nPointIndex < 0) continue;
        const PointSeen p = pointOf(r);
        if (!p.exists) return QString("record %1: slot %2 is empty").arg(i).arg(r.nPointIndex);
        if (p.name != r.szName)
            return QString("record %1: slot %2 holds %3").arg(i).arg(r.nPointIndex).arg(p.name.c_str());
        if (!held.insert({r.nKind, r.nPointIndex}).second)
            return QString("record %1: slot %2 held twice").arg(i).arg(r.nPointIndex);
    }
    static const VigrelRecord zero{};
    for (uint32_t i = n; i < static_cast<uint32_t>(MAX_VIGRELS); ++i)
        if (std::memcmp(&record(static_cast<int>(i)), &zero, sizeof zero) != 0)
            return QString("unused slot %1 is not zero").arg(i);
    return QString();
}

// Removes every item's point, the rows and the records, and resumes monitoring.
inline void resetItems(CMainFrame* frame) {
    for (uint32_t i = 0; i < g_ConfigImage.nCount; ++i)
        unregisterVigrel(record(static_cast<int>(i)));
    std::memset(&g_ConfigImage, 0, sizeof g_ConfigImage);
    if (frame->m_pListView) frame->m_pListView->clear();
    if (frame->monitoringStopped()) frame->OnStartServices();
    kit::takeShownMessages();
}

} // namespace cmdtest

#endif
