// smtp_connection.h - one SMTP dialogue: open (HELO, or EHLO and AUTH LOGIN), deliver, QUIT.
#ifndef SONDEL_SMTP_CONNECTION_H
#define SONDEL_SMTP_CONNECTION_H

#include <cstddef>
#include <string>

#include "probe/mail/mail_socket.h"

namespace sondel {

class COutgoingMail;

// Results of Connect and ConnectWithLogin. From kSmtpGreeting on, QUIT was sent before returning.
enum SmtpConnectCode : int {
    kSmtpOpen = 0,
    kSmtpNoSocket = 1,
    kSmtpNoConnect = 2,      // name not resolved, or the TCP connect failed
    kSmtpGreeting = 3,       // greeting not 220, or none within the idle time-out
    kSmtpHeloSend = 4,       // HELO or EHLO could not be sent
    kSmtpHeloReply = 5,      // HELO or EHLO not answered with 250
    kSmtpAuthStart = 6,      // AUTH LOGIN not answered with 334
    kSmtpAuthAccount = 7,    // the account line not answered with 334
    kSmtpAuthPassword = 8,   // the password line not answered with 235
};

class CSMTPConnection {
public:
    CSMTPConnection() = default;
    ~CSMTPConnection(); // disconnects a connection that is still open
    CSMTPConnection(const CSMTPConnection&) = delete;
    CSMTPConnection& operator=(const CSMTPConnection&) = delete;

    // Greeting and HELO: kSmtpOpen or a failure code 1..5.
    int Connect(const char* host, int port);
    // Greeting, EHLO and, after its 250, AUTH LOGIN with base64 account and password:
    // kSmtpOpen or a failure code 1..8.
    int ConnectWithLogin(const char* host, int port, const std::string& account, const std::string& password);
    // MAIL FROM, RCPT TO for each recipient, DATA, header, text, parts, end of data. Without
    // refused, a refused recipient ends the mail before DATA. With it, a recipient that the
    // server refuses with a reply of another code is skipped and counted in *refused, and the
    // mail goes on when at least one was accepted. true when the server accepted the mail;
    // false leaves the dialogue open for QUIT.
    bool Deliver(COutgoingMail& message, size_t* refused = nullptr);
    // QUIT when connected (221 awaited), then closes the socket. true only for a 221.
    bool Disconnect();
    std::string GetLastReply() const { return m_strLastReply; }

    // Reads one whole reply into buffer (size bytes, one kept for the terminating zero):
    // true when it completed and its code is expected. Lines end with terminator ("\r\n").
    // A failed or timed-out reply goes to m_strLastReply; errno tells which.
    bool AwaitReply(char* buffer, size_t size, const char* terminator, int expected);
    // AwaitReply into a fresh 1000-byte buffer with "\r\n".
    bool ExpectReply(int expected);

    CMailSocket m_Socket;
    int m_bConnected = 0;
    std::string m_strLastReply;
    int m_nTimeout = 2000; // idle milliseconds of every reply wait
    int m_nLastCode = 0;

private:
    int open(const char* host, int port);
    bool sendText(const std::string& text) { return m_Socket.Send(text.data(), text.size()); }
    std::string localHostName() const;
    int fail(int code);
};

} // namespace sondel

#endif
