// ftp_check_test.cpp - the FTP check against a real FTP server: log-in, file open, failures, handles.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/ftp_fixture.h"
#include "platform/inet.h"
#include "probe/inet/inet_points.h"
#include "probe/inet/scripted_http_peer.h"
#include "support/net_util.h"
#include "support/stderr_capture.h"

namespace {

using testsupport::FtpFixture;
using testsupport::FtpSpec;

// One FTP server serves the whole suite through the static pointer, so its log grows across tests;
// a test that cares about a single check's dialogue must slice the log from the length it had
// before that check.
class FtpCheckTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A failed start is stored in s_started rather than asserted here, so each test then fails
        // in SetUp with the fixture's reason.
        s_ftp = new FtpFixture;
        s_started = s_ftp->start();
    }
    static void TearDownTestSuite() {
        delete s_ftp;
        s_ftp = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_started) << s_ftp->why();
        // Test timeouts of 5000 and 1000 keep a stuck check from hanging the suite; TearDown
        // passes 0, 0 after every test, so no test's values outlast it.
        platform::setInetTimeoutsForTest(5000, 1000);
    }
    void TearDown() override { platform::setInetTimeoutsForTest(0, 0); }

    // A point that logs in as the test user and opens the test file.
    static std::unique_ptr<CFtpPoint> userFilePoint() {
        FtpSpec s;
        s.port = s_ftp->port;
        s.user = testsupport::kFtpUser;
        s.password = testsupport::kFtpPassword;
        s.path = testsupport::kFtpFile;
        // A fresh point is built on each call, so each test owns its point and its handles.
        return testsupport::makeFtpPoint(s);
    }

    // Created in SetUpTestSuite, then deleted and set to null in TearDownTestSuite.
    static FtpFixture* s_ftp;
    static bool s_started;
};

FtpFixture* FtpCheckTest::s_ftp = nullptr;
bool FtpCheckTest::s_started = false;

// user, password or path may be null to leave that spec field unset; expected is what runCheck
// returns, and error is the m_dwLastError the point must hold afterwards.
struct LoginCase {
    const char* name;
    const char* user;
    const char* password;
    const char* path;
    uint8_t expected;
    uint32_t error;
};

// Passing rows expect error 0. A refused log-in gives 19 with the log-in failure code whether or
// not a file is named. A file that cannot be opened, either missing or a directory, gives 10 with
// the extended error code.
const LoginCase kLoginCases[] = {
    {"log-in alone", testsupport::kFtpUser, testsupport::kFtpPassword, nullptr, 0, 0},
    {"log-in and file", testsupport::kFtpUser, testsupport::kFtpPassword, testsupport::kFtpFile, 0, 0},
    {"absolute path", testsupport::kFtpUser, testsupport::kFtpPassword, "/status.txt", 0, 0},
    {"large file, nothing read", testsupport::kFtpUser, testsupport::kFtpPassword, testsupport::kFtpBigFile, 0, 0},
    {"anonymous", nullptr, nullptr, testsupport::kFtpFile, 0, 0},
    {"wrong password", testsupport::kFtpUser, "wrong", nullptr, 19, platform::kInetLoginFailure},
    {"wrong password with file", testsupport::kFtpUser, "wrong", testsupport::kFtpFile, 19,
     platform::kInetLoginFailure},
    {"unknown user", "nobody-here", "x", nullptr, 19, platform::kInetLoginFailure},
    {"missing file", testsupport::kFtpUser, testsupport::kFtpPassword, "no-such-file.txt", 10,
     platform::kInetExtendedError},
    {"directory as file", testsupport::kFtpUser, testsupport::kFtpPassword, "pub", 10,
     platform::kInetExtendedError},
};

TEST_F(FtpCheckTest, LogInsAndFilesGiveTheirResults) {
    // Each row builds its own point, so one case's handles or failure cannot carry into the next.
    for (const LoginCase& c : kLoginCases) {
        FtpSpec s;
        s.port = s_ftp->port;
        s.user = c.user;
        s.password = c.password;
        s.path = c.path;
        auto p = testsupport::makeFtpPoint(s);
        // The count is taken after the point is built, so only descriptors opened by the check
        // itself are compared at the end.
        int before = testsupport::openDescriptorCount();
        EXPECT_EQ(testsupport::runCheck(*p), c.expected) << c.name << " (last error " << p->m_dwLastError << ")";
        EXPECT_EQ(p->m_dwLastError, c.error) << c.name;
        // On success and failure alike, all three handle fields must be null after the check, and
        // the descriptor count must be back to its earlier value.
        EXPECT_EQ(p->m_hSession, nullptr) << c.name;
        EXPECT_EQ(p->m_hConnect, nullptr) << c.name;
        EXPECT_EQ(p->m_hFile, nullptr) << c.name;
        EXPECT_EQ(testsupport::openDescriptorCount(), before) << c.name << ": a descriptor was left open";
    }
}

TEST_F(FtpCheckTest, AnEmptyUserLogsInAnonymouslyAndAnEmptyPasswordStaysEmpty) {
    const struct {
        const char* name;
        const char* user;
        const char* password;
        const char* userLine; // the USER line the server received
        uint8_t expected;
    } cases[] = {
        {"no user", nullptr, nullptr, "<- USER anonymous", 0},
        {"empty user", "", "", "<- USER anonymous", 0},
        {"empty user, a password", "", "ignored", "<- USER anonymous", 0},
        {"user", testsupport::kFtpUser, testsupport::kFtpPassword, "<- USER probe", 0},
        {"user, empty password", testsupport::kFtpUser, "", "<- USER probe", 19},
    };
    // An empty or null user makes the client send USER anonymous even when a password is given. A
    // named user with an empty password still sends its own name, and the check then ends in 19.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FtpSpec s;
        s.port = s_ftp->port;
        s.user = c.user;
        s.password = c.password;
        s.path = testsupport::kFtpFile;
        auto p = testsupport::makeFtpPoint(s);
        // Only lines appended after this length are searched, since the shared log holds every
        // earlier test's dialogue.
        const size_t seen = s_ftp->log().size();
        EXPECT_EQ(testsupport::runCheck(*p), c.expected) << "last error " << p->m_dwLastError;
        const std::string sent = s_ftp->log().substr(seen);
        const size_t at = sent.find("<- USER ");
        ASSERT_NE(at, std::string::npos) << sent;
        // Takes the text from the marker to the end of its line, e.g. "<- USER probe". If that
        // line is last with no newline, find returns npos and substr takes the rest.
        EXPECT_EQ(sent.substr(at, sent.find('\n', at) - at), c.userLine) << sent;
    }
}

TEST_F(FtpCheckTest, TheTraceShowsTheDialogueButNoPassword) {
    testsupport::TempDir dir;
    auto p = userFilePoint();
    std::string trace;
    {
        // The trace variable and the stderr capture live only in this block; the text is copied
        // out before they end.
        testsupport::ScopedEnv on("SONDEL_INET_TRACE", "1");
        testsupport::StderrCapture capture(dir);
        EXPECT_EQ(testsupport::runCheck(*p), 0);
        trace = capture.text();
    }
    // Client lines in the trace begin with "> ". The password line must appear masked, and the
    // real password must appear nowhere in the trace.
    EXPECT_NE(trace.find("> USER probe\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("> PASS ****\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("> RETR status.txt\n"), std::string::npos) << trace;
    EXPECT_EQ(trace.find(testsupport::kFtpPassword), std::string::npos) << trace;
}

TEST_F(FtpCheckTest, FileIsRequestedOverAnActiveDataConnection) {
    auto p = userFilePoint();
    ASSERT_EQ(testsupport::runCheck(*p), 0);
    // The whole log is searched, so the PASV assertion covers every check this server has handled
    // so far, not only this one.
    std::string log = s_ftp->log();
    EXPECT_NE(log.find("<- PORT 127,0,0,1,"), std::string::npos) << log;
    EXPECT_NE(log.find("<- TYPE I"), std::string::npos) << log;
    EXPECT_NE(log.find("<- RETR status.txt"), std::string::npos) << log;
    EXPECT_EQ(log.find("PASV"), std::string::npos) << log;
}

TEST_F(FtpCheckTest, NamedFailuresMapToTheirCodes) {
    // This peer accepts connections but never sends a greeting, so only the check's own timeouts
    // can end that case.
    testsupport::ScriptedHttpPeer silent({{}, true, false}); // accepts, never greets
    struct Case {
        const char* name;
        const char* host;
        uint16_t port;
        uint8_t expected;
    };
    // A free port with nothing listening gives 20, a host under the reserved .invalid name gives
    // 14 because it cannot resolve, and the silent peer gives 9.
    const Case cases[] = {
        {"refused", "127.0.0.1", testsupport::freePort(), 20},
        {"unresolvable", "no-such-host.invalid", 21, 14},
        {"silent server", "127.0.0.1", silent.port(), 9},
    };
    for (const Case& c : cases) {
        FtpSpec s;
        s.host = c.host;
        s.port = c.port;
        s.user = testsupport::kFtpUser;
        s.password = testsupport::kFtpPassword;
        auto p = testsupport::makeFtpPoint(s);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(testsupport::runCheck(*p), c.expected) << c.name << " (last error " << p->m_dwLastError << ")";
        // The 20-second bound sits well above the timeouts set in SetUp, so exceeding it means the
        // check hung.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.name; // no hang
    }
}

} // namespace

namespace {

TEST_F(FtpCheckTest, ManyThreadsCheckAtOnce) {
    constexpr int kThreads = 8;
    constexpr int kChecksEach = 5;
    // Raises both timeouts for this test only; TearDown still resets them afterwards.
    platform::setInetTimeoutsForTest(10000, 10000); // sanitizer builds are slow under this load
    std::atomic<int> passed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value so each thread keeps its own index, which is passed as the slot
        // and used in failure messages. passed is atomic because all threads increment it.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kChecksEach; ++i) {
                FtpSpec s;
                s.port = s_ftp->port;
                s.user = testsupport::kFtpUser;
                s.password = testsupport::kFtpPassword;
                // Log-ins only: under heavy parallel load with active data connections the
                // test server itself now and then stops reading a fresh control connection.
                auto p = testsupport::makeFtpPoint(s);
                uint8_t r = testsupport::runCheck(*p, t);
                if (r == 0)
                    ++passed;
                else
                    ADD_FAILURE() << "thread " << t << " check " << i << ": " << int(r) << " error "
                                  << p->m_dwLastError;
            }
        });
    }
    for (std::thread& th : threads) th.join();
    // Every one of the 8 × 5 = 40 checks must pass.
    EXPECT_EQ(passed.load(), kThreads * kChecksEach);
}

} // namespace
