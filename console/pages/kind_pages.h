// kind_pages.h - the first tab of the item editor: one page for each item kind.
#ifndef PELLIMOR_PAGES_KIND_PAGES_H
#define PELLIMOR_PAGES_KIND_PAGES_H

#include "console/pages/page_base.h"

namespace pellimor {

// A kind page whose logon box 1007 governs the user box 1008 and the password box 1009.
class LogonPage : public PageBase {
    Q_OBJECT
protected:
    template <size_t N>
    LogonPage(const kit::DialogTemplate& tpl, const std::array<Binding, N>& rows, size_t logonRow,
              QWidget* parent)
        : PageBase(tpl, rows, parent), m_logonRow(logonRow) {}

    // Base, spin, enabling of 1008 and 1009 by the logon state, then the state into bLogon.
    void OnInitialUpdate() override;
    void onControlChanged(size_t row) override;
    void OnLogon();

private:
    size_t m_logonRow;
};

// Web site (template 142).
class CCheckDlg : public LogonPage {
    Q_OBJECT
public:
    explicit CCheckDlg(QWidget* parent = nullptr);

protected:
    void onControlChanged(size_t row) override;
    // The URL box's own text, with "HTTP://" put in front where the URL rule asks for it.
    void OnChangeUrl();
};

// FTP host (template 159).
class CCheckDlgFTP : public LogonPage {
    Q_OBJECT
public:
    explicit CCheckDlgFTP(QWidget* parent = nullptr);
};

// POP3 server (template 161): user and password always enabled; bLogon untouched.
class CCheckDlgPOP : public PageBase {
    Q_OBJECT
public:
    explicit CCheckDlgPOP(QWidget* parent = nullptr);

protected:
    void OnInitialUpdate() override;
};

// SMTP server (template 162).
class CCheckDlgSMTP : public LogonPage {
    Q_OBJECT
public:
    explicit CCheckDlgSMTP(QWidget* parent = nullptr);
};

// TCP port (template 163): Terminal Services, Telnet and common ports.
class CCheckDlgAll : public PageBase {
    Q_OBJECT
public:
    explicit CCheckDlgAll(QWidget* parent = nullptr);

protected:
    // Base, the first label renamed by the port the page was opened with, then the spin.
    void OnInitialUpdate() override;
};

// The first label's text on the TCP-port page for a port: "Terminal Services", "Telnet" or "Name".
const char* portPageNameLabel(uint16_t port);

} // namespace pellimor

#endif
