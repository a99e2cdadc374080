// port_check.cpp - the TCP-port check: one plain connect, nothing sent or received.
#include "platform/net.h"
#include "probe/checks.h"

namespace sondel {

namespace {
// 31 is also the port row's connectFailCode.
enum PortResult : uint8_t { kPortOk = 0, kPortNoHost = 30, kPortNoConnect = 31, kPortNoSocket = 51 };
}

void CheckPort(CAllPoint& point) {
    int fd = platform::openTcpSocket();
    // No socket means no resolve or connect and nothing to close.
    if (fd < 0) {
        point.m_nResult.store(kPortNoSocket);
        return;
    }
    in_addr addr{};
    // Every path after the socket opens closes it.
    if (platform::resolveIPv4(point.m_pszHost, &addr) != platform::Resolve::Ok) {
        platform::closeSocket(fd);
        point.m_nResult.store(kPortNoHost);
        return;
    }
    // Only the connect is tested: no bytes are sent or read.
    bool connected = platform::connectTcp(fd, addr, point.m_wPort);
    point.m_nResult.store(connected ? kPortOk : kPortNoConnect);
    platform::closeSocket(fd);
}

} // namespace sondel
