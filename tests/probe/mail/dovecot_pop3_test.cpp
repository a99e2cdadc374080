// dovecot_pop3_test.cpp - the POP3 check against a real dovecot server on loopback.
#include <gtest/gtest.h>

#include "fixtures/dovecot_server.h"
#include "probe/checks.h"
#include "probe/mail/mail_test_util.h"

namespace {

// One server for the whole suite, started with user alice; each test asserts that it started and
// prints the server log otherwise.
class DovecotPop3 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_server = new testsupport::DovecotServer;
        s_started = s_server->start("alice", "s3cret");
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_started) << s_server->log(); }

    static testsupport::DovecotServer* s_server;
    static bool s_started;
};

testsupport::DovecotServer* DovecotPop3::s_server = nullptr;
bool DovecotPop3::s_started = false;

// A good login gives 0; a wrong password, an unknown user or no login data all give 66, and each
// check must give back every descriptor it opened.
TEST_F(DovecotPop3, LoginResults) {
    const struct {
        const char* user;
        const char* password;
        int result;
    } cases[] = {
        {"alice", "s3cret", 0},
        {"alice", "wrong", 66},
        {"nobody-here", "s3cret", 66}, // USER is accepted for any name; PASS decides
        {nullptr, nullptr, 66},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user ? c.user : "(none)");
        sondel::PointArgs a = testsupport::checkArgs(testsupport::DovecotServer::kAddress, s_server->port(), 110);
        a.user = c.user;
        a.password = c.password;
        CPop3Point point(a);
        const int before = testsupport::openDescriptorCount();
        sondel::CheckPop3(point);
        EXPECT_EQ(point.m_nResult, c.result);
        EXPECT_EQ(testsupport::openDescriptorCount(), before);
    }
}

// Five checks in a row on one point must all succeed.
TEST_F(DovecotPop3, RepeatedChecksStayGood) {
    sondel::PointArgs a = testsupport::checkArgs(testsupport::DovecotServer::kAddress, s_server->port(), 110);
    a.user = "alice";
    a.password = "s3cret";
    CPop3Point point(a);
    for (int i = 0; i < 5; ++i) {
        sondel::CheckPop3(point);
        EXPECT_EQ(point.m_nResult, 0);
    }
}

TEST_F(DovecotPop3, StoppedServerRefusesTheConnection) {
    const uint16_t port = s_server->port();
    s_server->stop();
    // The server is stopped here, so s_started is cleared and any later test of the suite fails in
    // SetUp.
    s_started = false;
    CPop3Point point(testsupport::checkArgs(testsupport::DovecotServer::kAddress, port, 110));
    sondel::CheckPop3(point);
    EXPECT_EQ(point.m_nResult, 63);
}

} // namespace
