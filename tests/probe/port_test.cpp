// port_test.cpp - the TCP-port check against real sockets on loopback.
#include <gtest/gtest.h>

#include "probe/checks.h"
#include "probe/point_args.h"
#include "support/net_util.h"
#include "support/probe_items.h"

using namespace testsupport;

namespace {

// A fresh log file for each call. m_nResult is preset to 99 so a check that never stores a result
// cannot pass as 0.
uint8_t checkPort(const char* host, uint16_t port) {
    TempDir dir;
    std::string log = dir.file("p.log");
    sondel::PointArgs a;
    a.name = "p";
    a.host = host;
    a.port = port;
    a.checkSeconds = 60;
    a.logFile = log.c_str();
    CAllPoint p(a);
    p.m_nResult = 99;
    sondel::CheckPort(p);
    return p.m_nResult.load();
}

} // namespace

// 0 for a listening port, 31 for a refused connection or port 0, 30 for a name that cannot resolve
// or an empty host. The table ends at the entry whose what is null.
TEST(CheckPort, ResultCodes) {
    Listener open;
    ClosedPort refusing;
    uint16_t closed = refusing.port();
    struct Case {
        const char* what;
        const char* host;
        uint16_t port;
        uint8_t result;
    };
    const Case cases[] = {
        {"listening port by address", "127.0.0.1", open.port(), 0},
        {"listening port by name", "localhost", open.port(), 0},
        {"closed port", "127.0.0.1", closed, 31},
        {"port 0", "127.0.0.1", 0, 31},
        {"name that cannot resolve", "no-such-host.invalid", open.port(), 30},
        {"no host", "", open.port(), 30},
        {nullptr, nullptr, 0, 0},
    };
    // Taken after the listener and the closed port exist, so only sockets the checks leave open
    // would change it.
    int fdsBefore = openDescriptorCount();
    for (const Case* c = cases; c->what; ++c) EXPECT_EQ(checkPort(c->host, c->port), c->result) << c->what;
    EXPECT_EQ(openDescriptorCount(), fdsBefore) << "every check closes its socket";
}

// The same check run by the module: addPort schedules it, and the test waits up to 5 seconds for
// the first log line.
TEST(CheckPort, ThroughTheModule) {
    Listener open;
    TempDir dir;
    ASSERT_EQ(Query_AllInterface()->Init(), 0);
    Item it;
    it.name = "telnet";
    it.port = open.port();
    it.logFile = dir.file("telnet.log");
    it.checkSeconds = 60;
    int32_t slot = it.addPort();
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(eventually([&] { return !logLines(it.logFile).empty(); }, std::chrono::seconds(5)));
    std::string line = logLines(it.logFile)[0];
    std::string head = "telnet; 127.0.0.1; " + std::to_string(open.port()) + "; ";
    EXPECT_EQ(line.rfind(head, 0), 0u) << line;
    EXPECT_NE(line.find("; 0; STATE OK;"), std::string::npos) << line;
    // Removes the point so the module stops checking it after the listener is gone.
    Query_AllInterface()->RemovePoint(slot);
}
