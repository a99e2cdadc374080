// pages_harness.h - the scratch record as the New commands leave it, and small drivers of page controls.
#ifndef TESTS_CONSOLE_PAGES_HARNESS_H
#define TESTS_CONSOLE_PAGES_HARNESS_H

#include "console/kit/message_box.h"
#include "console/pages/item_pages.h"
#include "console/pages/kind_pages.h"
#include "console/pages/page_base.h"
#include "console/store/config_record.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <array>
#include <cstring>
#include <memory>

namespace pagestest {

using namespace pellimor;

// The seven flavours of a new item, as the New commands fill the scratch record.
struct Flavour {
    const char* name;
    int32_t kind;
    const char* host;
    uint16_t port;
    const char* tabLabel;
    int pageTemplate;
};
constexpr std::array<Flavour, 7> kFlavours{{
    {"website", KIND_WEBSITE, "HTTP://", 0, " Website ", 142},
    {"ftp", KIND_FTP, "", 21, " FTP ", 159},
    {"pop3", KIND_POP3, "", 110, " POP3 ", 161},
    {"smtp", KIND_SMTP, "", 25, " SMTP ", 162},
    {"terminal services", KIND_PORT, "", 3389, " Termminal Services", 163},
    {"telnet", KIND_PORT, "", 23, " Telnet ", 163},
    {"common port", KIND_PORT, "", 8080, " TCP Port ", 163},
}};

// Zeroes the scratch record, sets the common starting values and the flavour's own, and
// points g_pEditRecord at it.
inline VigrelRecord& newScratch(const Flavour& f) {
    std::memset(&g_EditRecord, 0, sizeof g_EditRecord);
    g_pEditRecord = &g_EditRecord;
    g_EditRecord.nKind = f.kind;
    g_EditRecord.nInterval = 10;
    g_EditRecord.nRunInterval = 20;
    g_EditRecord.nMailInterval = 20;
    std::strcpy(g_EditRecord.szHost, f.host);
    g_EditRecord.wPort = f.port;
    return g_EditRecord;
}
inline VigrelRecord& newScratch(int32_t kind) {
    for (const Flavour& f : kFlavours)
        if (f.kind == kind) return newScratch(f);
    return newScratch(kFlavours[0]);
}

template <class W> W* find(QWidget* page, int id) {
    return page->findChild<W*>(QStringLiteral("id%1").arg(id));
}
inline QLineEdit* box(QWidget* page, int id) { return find<QLineEdit>(page, id); }
inline QCheckBox* check(QWidget* page, int id) { return find<QCheckBox>(page, id); }

// The text of a record field, as bytes.
inline QByteArray bytes(const char* field) { return QByteArray(field); }

// Every message box answers OK at once and is recorded.
inline void answerMessages() {
    kit::setNextAnswer(kit::kIdOk);
    kit::takeShownMessages();
}

// A page by its template id, built on the scratch record and given its initial update.
inline std::unique_ptr<PageBase> makePage(int templateId) {
    std::unique_ptr<PageBase> page;
    switch (templateId) {
    case 142: page = std::make_unique<CCheckDlg>(); break;
    case 159: page = std::make_unique<CCheckDlgFTP>(); break;
    case 161: page = std::make_unique<CCheckDlgPOP>(); break;
    case 162: page = std::make_unique<CCheckDlgSMTP>(); break;
    case 163: page = std::make_unique<CCheckDlgAll>(); break;
    case 143: page = std::make_unique<CMailDlg>(); break;
    case 144: page = std::make_unique<CActionDlg>(); break;
    case 146: page = std::make_unique<CLogFileView>(); break;
    case 147: page = std::make_unique<CMessageView>(); break;
    default: return page;
    }
    page->initialUpdate();
    return page;
}

// The kind whose scratch record a page is tested on.
inline int32_t kindOfPage(int templateId) {
    switch (templateId) {
    case 159: return KIND_FTP;
    case 161: return KIND_POP3;
    case 162: return KIND_SMTP;
    case 163: return KIND_PORT;
    default: return KIND_WEBSITE;
    }
}

// A record field by offset and width.
inline char* fieldAt(size_t offset) { return reinterpret_cast<char*>(&g_EditRecord) + offset; }
inline uint32_t numberAt(size_t offset, size_t width) {
    uint32_t v = 0;
    std::memcpy(&v, fieldAt(offset), width);
    return v;
}

inline const QString kNotANumber = QStringLiteral("Please enter a positive integer.");

} // namespace pagestest

#endif
