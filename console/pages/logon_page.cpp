// logon_page.cpp - the logon switch of the web, FTP and SMTP pages.
#include "console/pages/kind_pages.h"

namespace pellimor {

namespace {
constexpr int kIdUser = 1008;
constexpr int kIdPassword = 1009;
} // namespace

void LogonPage::OnInitialUpdate() {
    PageBase::OnInitialUpdate();
    setUpSpins();
    enableControls({kIdUser, kIdPassword}, valueMember(m_logonRow) != 0);
    storeMember(m_logonRow);
}

void LogonPage::onControlChanged(size_t row) {
    if (row == m_logonRow)
        OnLogon();
    else
        PageBase::onControlChanged(row);
}

void LogonPage::OnLogon() {
    readAndStore(m_logonRow);
    enableControls({kIdUser, kIdPassword}, valueMember(m_logonRow) != 0);
}

} // namespace pellimor
