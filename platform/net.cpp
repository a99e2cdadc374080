// net.cpp - inet_addr first, getaddrinfo for names; sockets are blocking and close-on-exec.
#include "platform/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <poll.h>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

Resolve resolveIPv4(const char* host, in_addr* out) {
    if (!host || !*host) return Resolve::NoHost;
    in_addr_t a = inet_addr(host);
    if (a != INADDR_NONE) {
        out->s_addr = a;
        return Resolve::Ok;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return Resolve::NoHost;
    *out = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
    freeaddrinfo(res);
    return Resolve::Ok;
}

int openTcpSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

bool connectTcp(int fd, in_addr addr, uint16_t port) {
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr = addr;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return true;
    if (errno != EINTR) return false;
    // A signal ended the wait, not the connect: the kernel goes on with it, so wait for its outcome.
    pollfd p{fd, POLLOUT, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, -1);
    } while (ready < 0 && errno == EINTR);
    int err = 0;
    socklen_t len = sizeof err;
    if (ready != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return false;
    errno = err;
    return err == 0;
}

void closeSocket(int fd) {
    if (fd >= 0) ::close(fd);
}

} // namespace platform
