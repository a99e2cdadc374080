// pop3_check.cpp - the POP3 module's check: log in and out once, the log-in code plus 60.
#include "probe/checks.h"
#include "probe/pop3/pop3_session.h"

namespace sondel {

namespace {
constexpr int kPop3ResultBase = 60;
}

void CheckPop3(CPop3Point& point) {
    CPop3Session session(point.m_pszHost, point.m_wPort, nullptr, nullptr);
    session.SetLogin(point.m_pszUser, point.m_pszPassword);
    const int code = session.Login();
    if (code != kPop3LoggedIn) {
        point.m_nResult = static_cast<uint8_t>(code + kPop3ResultBase);
        session.Quit();
        return;
    }
    session.Quit(); // a failed QUIT after a good log-in does not fail the check
    point.m_nResult = 0;
}

} // namespace sondel
