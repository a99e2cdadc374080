// pop3_session.h - one POP3 log-in and log-out over a blocking TCP socket.
#ifndef SONDEL_POP3_SESSION_H
#define SONDEL_POP3_SESSION_H

#include <cstdint>
#include <string>

namespace sondel {

// The wait for one POP3 reply, in milliseconds; its expiry is a failed receive.
constexpr uint32_t kPop3ReplyTimeoutMs = 10000;

// Log-in codes of CPop3Session::Login.
enum Pop3LoginCode : int {
    kPop3LoggedIn = 0,
    kPop3NoSocket = 1,
    kPop3NoHost = 2,
    kPop3NoConnect = 3,
    kPop3GreetingFailed = 4,
    kPop3UserFailed = 5,
    kPop3PassFailed = 6,
};

// The dialogue step whose reply is read; it chooses the error text of a "-ERR" reply.
enum class Pop3Step { Greeting, User, Pass, Quit, Count };

class CPop3Session {
public:
    // Copies the four values (NULL gives an empty text) and creates the socket; a socket that
    // cannot be created is reported by Login.
    CPop3Session(const char* server, int port, const char* user, const char* password);
    virtual ~CPop3Session();
    CPop3Session(const CPop3Session&) = delete;
    CPop3Session& operator=(const CPop3Session&) = delete;

    // Replaces user and password when both are given; otherwise changes nothing.
    void SetLogin(const char* user, const char* password);
    // Connects, reads the greeting, sends USER and PASS: a Pop3LoginCode. Every failure after
    // the socket was created closes it.
    int Login();
    // One receive (at most the reply time-out): 1 when the reply begins "+OK" (byte for byte),
    // 0 failed (receive error, time-out, closed connection, or any other reply); sets
    // m_strError on failure.
    int ReadReply(Pop3Step step);
    // Not logged in: 1, nothing done. Otherwise QUIT, its reply's result, socket closed.
    int Quit();

    std::string m_strError;
    std::string m_strReply;
    int32_t m_bLoggedIn = 0;
    int32_t m_nPort = 0;
    std::string m_strServer;
    std::string m_strUser;
    std::string m_strPassword;
    int m_hSocket = -1;
    char m_szReplyBuf[1024] = {};

private:
    void closeSocket();
    void sendLine(const std::string& line);
};

} // namespace sondel

#endif
