// smtp_check.cpp - the SMTP module's check: open the dialogue on the point's port, then QUIT.
#include "probe/checks.h"
#include "probe/mail/smtp_connection.h"

namespace sondel {

namespace {
constexpr int kSmtpResultBase = 50;
}

int CheckSmtp(CSmtpPoint& point) {
    CSMTPConnection connection;
    const int code = point.m_bLogon
                         ? connection.ConnectWithLogin(point.m_pszHost, point.m_wPort,
                                                       point.m_pszUser ? point.m_pszUser : "",
                                                       point.m_pszPassword ? point.m_pszPassword : "")
                         : connection.Connect(point.m_pszHost, point.m_wPort);
    if (code != kSmtpOpen) {
        point.m_nResult = static_cast<uint8_t>(code + kSmtpResultBase);
        return point.m_nResult;
    }
    connection.Disconnect(); // its outcome does not matter
    point.m_nResult = 0;
    return 0;
}

} // namespace sondel
