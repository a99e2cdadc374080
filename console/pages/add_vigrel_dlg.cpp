// add_vigrel_dlg.cpp - the item editor: template 145, the five tabs, the OK rules.
#include "console/pages/add_vigrel_dlg.h"

#include "console/kit/dialog_template.h"
#include "console/kit/message_box.h"
#include "console/pages/item_pages.h"
#include "console/pages/kind_pages.h"
#include "console/store/config_record.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <array>

namespace pellimor {

namespace {

using kit::ControlKind;

// The tab control's id. accept and showEvent reach the first page through this control.
constexpr int kIdTabs = 1004;
constexpr int kIdInterval = 1010; // the check interval on every kind page
constexpr const char* kNoNameText = "Please input name1!";

constexpr kit::DialogItem kItems[] = {
    {1, ControlKind::DefPushButton, "OK", 7, 189, 50, 14, kit::kStyleNone},
    {2, ControlKind::PushButton, "Cancel", 257, 189, 50, 14, kit::kStyleNone},
    {kIdTabs, ControlKind::Tab, "Tab1", 7, 7, 301, 178, kit::kStyleNone},
};
constexpr kit::DialogTemplate kTemplate = kit::makeTemplate(145, "Add Vigrel", 320, 210, "Arial", 8, kItems);

// Tab padding in pixels.
constexpr int kTabPaddingX = 1;
constexpr int kTabPaddingY = 3;

using PageFactory = PageBase* (*)(QWidget* parent);
// One factory per page class lets the tables below hold plain function pointers.
template <class Page> PageBase* makePage(QWidget* parent) { return new Page(parent); }

// A tab label paired with the factory of its page, used by both the kind table and the item table.
struct KindPage {
    const char* label;
    PageFactory create;
};
// This table is indexed by record.nKind, so its entries must stay in kind order. The port entry
// has no label because kindTabLabel chooses that label by port.
constexpr std::array<KindPage, kKindCount> kKindPages{{
    /* KIND_WEBSITE */ {" Website ", &makePage<CCheckDlg>},
    /* KIND_FTP     */ {" FTP ", &makePage<CCheckDlgFTP>},
    /* KIND_POP3    */ {" POP3 ", &makePage<CCheckDlgPOP>},
    /* KIND_SMTP    */ {" SMTP ", &makePage<CCheckDlgSMTP>},
    /* KIND_PORT    */ {nullptr, &makePage<CCheckDlgAll>}, // labelled by port
}};

struct PortTab {
    uint16_t port;
    const char* label;
};
// Ports with their own tab label. Every other port number gets kCommonPortTab.
constexpr PortTab kPortTabs[] = {{3389, " Termminal Services"}, {23, " Telnet "}};
constexpr const char* kCommonPortTab = " TCP Port ";

enum class ItemPage { Message, Email, Action, Log, Count };
constexpr std::array<KindPage, static_cast<size_t>(ItemPage::Count)> kItemPages{{
    {" Message ", &makePage<CMessageView>},
    {" Email ", &makePage<CMailDlg>},
    {" Action ", &makePage<CActionDlg>},
    {" Log ", &makePage<CLogFileView>},
}};

// A function-local static makes the seam exist on its first use; an empty function means the seam
// is off.
std::function<int(VigrelRecord&)>& seam() {
    static std::function<int(VigrelRecord&)> s;
    return s;
}

// Kinds outside 0 to kKindCount-1 get no kind page, and kindTabLabel returns an empty string for
// them.
bool hasKindPage(int32_t kind) { return kind >= 0 && kind < kKindCount; }

} // namespace

void CAddVigrelDlg::setSeam(std::function<int(VigrelRecord& scratch)> s) { seam() = std::move(s); }

// For example, KIND_PORT with wPort 23 gives " Telnet " and with wPort 8080 gives " TCP Port ".
// KIND_FTP gives " FTP " whatever its port.
QString CAddVigrelDlg::kindTabLabel(const VigrelRecord& record) {
    if (!hasKindPage(record.nKind)) return {};
    if (record.nKind != KIND_PORT) return QString::fromLatin1(kKindPages[size_t(record.nKind)].label);
    for (const PortTab& t : kPortTabs)
        if (t.port == record.wPort) return QString::fromLatin1(t.label);
    return QString::fromLatin1(kCommonPortTab);
}

// With a seam set, construction returns before building anything, so m_tabs stays null and m_pages
// empty. Every page is created before any initialUpdate runs.
CAddVigrelDlg::CAddVigrelDlg(QWidget* parent) : QDialog(parent) {
    if (seam()) return;
    const kit::DialogControls controls = kit::buildDialog(this, kTemplate);
    setObjectName(QStringLiteral("dialog145"));
    m_tabs = controls.as<QTabWidget>(kIdTabs);
    kit::setTabPadding(m_tabs, kTabPaddingX, kTabPaddingY);
    // OK and Cancel are wired only when the template produced them; OK goes through the accept
    // override below.
    if (auto* ok = controls.at(1)) connect(static_cast<QPushButton*>(ok), &QPushButton::clicked, this, &QDialog::accept);
    if (auto* cancel = controls.at(2))
        connect(static_cast<QPushButton*>(cancel), &QPushButton::clicked, this, &QDialog::reject);
    addPages();
    for (PageBase* page : m_pages) page->initialUpdate();
}

CAddVigrelDlg::~CAddVigrelDlg() = default;

// When the kind has a page, it goes first, so tab 0 and m_pages.front() are that page, as
// showEvent and accept expect. The four item pages always follow, in Message, Email, Action, Log
// order.
void CAddVigrelDlg::addPages() {
    const VigrelRecord& record = editRecord();
    m_hasKindPage = hasKindPage(record.nKind);
    if (m_hasKindPage) {
        PageBase* page = kKindPages[size_t(record.nKind)].create(m_tabs);
        m_tabs->addTab(page, kindTabLabel(record));
        m_pages.push_back(page);
    }
    for (const KindPage& p : kItemPages) {
        PageBase* page = p.create(m_tabs);
        m_tabs->addTab(page, QString::fromLatin1(p.label));
        m_pages.push_back(page);
    }
    m_tabs->setCurrentIndex(0);
}

// The seam receives the same scratch record the dialog would edit, and its answer is returned
// unchanged.
int CAddVigrelDlg::DoModal() {
    if (seam()) return seam()(editRecord());
    return exec() == QDialog::Accepted ? kit::kIdOk : kit::kIdCancel;
}

// Focus is given once, on the first show, to the first row of the kind page that takes tab focus
// and is enabled. Without a kind page the default focus stays.
void CAddVigrelDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_focusGiven || !m_hasKindPage) return;
    m_focusGiven = true;
    const kit::DialogControls& c = m_pages.front()->controls();
    for (size_t i = 0; i < c.rowCount(); ++i) {
        QWidget* w = c.row(i);
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

// The checks read the scratch record, not the controls, and each failure keeps the dialog open.
// The name is checked first. A zero interval only counts when a kind page exists: after the
// message, tab 0 comes forward and its interval box is focused with its text selected, so typing
// replaces it.
void CAddVigrelDlg::accept() {
    const VigrelRecord& record = editRecord();
    if (record.szName[0] == '\0') {
        kit::messageBox(this, QString::fromLatin1(kNoNameText));
        return;
    }
    if (m_hasKindPage && record.nInterval == 0) {
        kit::messageBox(this, QString::fromLatin1(PageBase::kNotANumberText));
        m_tabs->setCurrentIndex(0);
        if (auto* box = m_pages.front()->controlAs<QLineEdit>(kIdInterval)) {
            box->setFocus(Qt::OtherFocusReason);
            box->selectAll();
        }
        return;
    }
    QDialog::accept();
}

} // namespace pellimor
