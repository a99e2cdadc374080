// pop3_session.cpp - greeting, USER, PASS and QUIT, each reply read by the shared reader.
#include "probe/pop3/pop3_session.h"

#include <array>
#include <cstring>
#include <sys/socket.h>

#include "platform/net.h"
#include "probe/line_reader.h"

namespace sondel {

namespace {

// m_strError after a reply that does not begin "+OK", by step.
constexpr std::array<const char*, static_cast<size_t>(Pop3Step::Count)> kStepErrors = {
    "Server didn't connect",                  // Greeting
    "Bad user name",                          // User
    "Invalid username/password combination",  // Pass
    "Error while QUITting",                   // Quit
};
static_assert(kStepErrors.size() == 4);

constexpr const char* kSocketError = "Socket Error";

} // namespace

CPop3Session::CPop3Session(const char* server, int port, const char* user, const char* password)
    : m_strError("OK"), m_nPort(port), m_strServer(server ? server : ""), m_strUser(user ? user : ""),
      m_strPassword(password ? password : ""), m_hSocket(platform::openTcpSocket()) {}

CPop3Session::~CPop3Session() {
    if (m_bLoggedIn) Quit();
    closeSocket();
}

void CPop3Session::SetLogin(const char* user, const char* password) {
    if (!user || !password) return;
    m_strUser = user;
    m_strPassword = password;
}

void CPop3Session::closeSocket() {
    platform::closeSocket(m_hSocket);
    m_hSocket = -1;
}

void CPop3Session::sendLine(const std::string& line) {
    // The outcome is not looked at: a send that failed shows in the next receive.
    (void)::send(m_hSocket, line.data(), line.size(), MSG_NOSIGNAL);
}

int CPop3Session::Login() {
    if (m_bLoggedIn) return kPop3LoggedIn;
    if (m_hSocket < 0) {
        m_strError = "Unable to create the socket.";
        return kPop3NoSocket;
    }
    in_addr addr{};
    if (platform::resolveIPv4(m_strServer.c_str(), &addr) != platform::Resolve::Ok) {
        closeSocket();
        return kPop3NoHost;
    }
    if (!platform::connectTcp(m_hSocket, addr, static_cast<uint16_t>(m_nPort))) {
        closeSocket();
        return kPop3NoConnect;
    }
    if (!ReadReply(Pop3Step::Greeting)) {
        closeSocket();
        return kPop3GreetingFailed;
    }
    sendLine("USER " + m_strUser + "\r\n");
    if (!ReadReply(Pop3Step::User)) {
        closeSocket();
        return kPop3UserFailed;
    }
    sendLine("PASS " + m_strPassword + "\r\n");
    if (!ReadReply(Pop3Step::Pass)) {
        closeSocket();
        return kPop3PassFailed;
    }
    m_bLoggedIn = 1;
    return kPop3LoggedIn;
}

int CPop3Session::ReadReply(Pop3Step step) {
    size_t got = 0;
    ReplyScan scan;
    const ReadResult r = readReply(m_hSocket, kPop3ReplyTimeoutMs, m_szReplyBuf, sizeof m_szReplyBuf, got,
                                   classifyPop3Reply, scan);
    m_strReply.assign(m_szReplyBuf, got);
    if (r != ReadResult::Ok) {
        // A closed connection is no reply either, like a receive error or a time-out.
        m_strError = kSocketError;
        return 0;
    }
    // Only the positive status indicator passes: "-ERR", and any other text (a greeting of
    // another protocol, a blank line), fails the step.
    if (m_strReply.compare(0, 3, "+OK") != 0) {
        m_strError = kStepErrors[static_cast<size_t>(step)];
        return 0;
    }
    return 1;
}

int CPop3Session::Quit() {
    if (!m_bLoggedIn) return 1;
    sendLine("QUIT\r\n");
    const int ok = ReadReply(Pop3Step::Quit);
    closeSocket();
    m_bLoggedIn = 0;
    return ok;
}

} // namespace sondel
