// net.h - IPv4 addresses and blocking TCP sockets for the checks and the mail client.
#ifndef PLATFORM_NET_H
#define PLATFORM_NET_H

#include <cstdint>
#include <netinet/in.h>

namespace platform {

enum class Resolve { Ok, NoHost };

// The host read as a dotted IPv4 address (inet_addr), or else resolved by name (IPv4,
// getaddrinfo, safe on many threads) taking the first address. NULL or "" gives NoHost.
Resolve resolveIPv4(const char* host, in_addr* out);

// A new blocking IPv4 stream socket (close-on-exec), or -1.
int openTcpSocket();

// Blocking connect of fd to addr:port (port in host order). true on success.
bool connectTcp(int fd, in_addr addr, uint16_t port);

void closeSocket(int fd);

} // namespace platform

#endif
