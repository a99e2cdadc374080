// mail_socket.h - one blocking IPv4 TCP socket of the SMTP client.
#ifndef SONDEL_MAIL_SOCKET_H
#define SONDEL_MAIL_SOCKET_H

#include <cstddef>

namespace sondel {

// The thread's last-error values (errno) that the mail client leaves behind.
constexpr int kMailErrTimedOut = 10060;     // a reply wait timed out (or the peer closed)
constexpr int kMailErrWrongCode = 10043;    // a reply carried another code than awaited
constexpr int kMailErrInvalid = 22;         // a reply awaited by Deliver or Disconnect failed
constexpr int kMailErrNoHost = 10022;       // the host name does not resolve

class CMailSocket {
public:
    CMailSocket() = default;
    ~CMailSocket() { Close(); }
    CMailSocket(const CMailSocket&) = delete;
    CMailSocket& operator=(const CMailSocket&) = delete;

    // Opens an AF_INET stream socket; false when it cannot be created.
    bool Create();
    // host as a dotted address, else resolved by name (first address); one blocking connect.
    // false when the name does not resolve (errno kMailErrNoHost) or the connect fails.
    bool Connect(const char* host, int port);
    // Sends the whole buffer; false when a send fails. Never raises SIGPIPE.
    bool Send(const char* data, size_t length);
    // One receive of at most size bytes: the count, 0 when the peer closed, -1 on failure.
    long Receive(char* buffer, size_t size);
    // Closes the held socket, if any.
    void Close();
    // Zero-wait readiness for reading: false when the test fails; readable 1 or 0.
    bool IsReadable(int& readable);

    int Handle() const { return m_hSocket; }

private:
    int m_hSocket = -1;
};

} // namespace sondel

#endif
