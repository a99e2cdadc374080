// mail_socket.cpp - the SMTP client's socket over the platform's TCP helpers.
#include "probe/mail/mail_socket.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

#include "platform/net.h"

namespace sondel {

bool CMailSocket::Create() {
    // Closes any socket already held, so calling Create again does not leak one.
    Close();
    m_hSocket = platform::openTcpSocket();
    return m_hSocket >= 0;
}

bool CMailSocket::Connect(const char* host, int port) {
    in_addr addr{};
    if (platform::resolveIPv4(host, &addr) != platform::Resolve::Ok) {
        errno = kMailErrNoHost;
        return false;
    }
    // The port is narrowed to 16 bits, so 70000 would become 4464.
    return platform::connectTcp(m_hSocket, addr, static_cast<uint16_t>(port));
}

bool CMailSocket::Send(const char* data, size_t length) {
    size_t sent = 0;
    // Loops over partial sends and retries an interrupted send; any other failure ends the send
    // with part of the data possibly sent.
    while (sent < length) {
        const ssize_t n = ::send(m_hSocket, data + sent, length - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

long CMailSocket::Receive(char* buffer, size_t size) {
    // A single receive with no retry: an interrupted receive also gives -1.
    const ssize_t n = ::recv(m_hSocket, buffer, size, 0);
    return n < 0 ? -1 : static_cast<long>(n);
}

void CMailSocket::Close() {
    platform::closeSocket(m_hSocket);
    // Resetting the handle makes later calls, and the destructor, see no socket.
    m_hSocket = -1;
}

bool CMailSocket::IsReadable(int& readable) {
    pollfd p{m_hSocket, POLLIN, 0};
    const int r = ::poll(&p, 1, 0);
    // The test fails when there is no socket, even though poll would report nothing; readable is
    // left unchanged whenever false is returned.
    if (r < 0 || m_hSocket < 0) return false;
    readable = r > 0 ? 1 : 0;
    return true;
}

} // namespace sondel
