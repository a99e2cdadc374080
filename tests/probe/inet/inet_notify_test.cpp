// inet_notify_test.cpp - the early end notification of the FTP and web checks, direct and through the modules.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/inet.h"
#include "probe/inet/inet_points.h"
#include "sondel/sondel.h"
#include "support/net_util.h"
#include "support/recording_target.h"

namespace {

using testsupport::Posted;
using testsupport::RecordingTarget;

// Separate message numbers let the web and FTP posts be told apart. kSlot is passed as the slot
// and comes back as each post's lParam.
constexpr uint32_t kWebMsg = 1325;
constexpr uint32_t kFtpMsg = 1326;
constexpr int32_t kSlot = 7;

class InetNotifyTest : public ::testing::Test {
protected:
    // Both modules are initialised once per suite. Each test aims their notifications at its own
    // target, and TearDown clears them with a null target and message 0, so no later post reaches
    // a destroyed m_target.
    static void SetUpTestSuite() {
        Query_Interface()->Init();
        Query_FtpInterface()->Init();
    }
    void SetUp() override {
        Query_Interface()->SetNotify(&m_target, kWebMsg);
        Query_FtpInterface()->SetNotify(&m_target, kFtpMsg);
    }
    void TearDown() override {
        Query_Interface()->SetNotify(nullptr, 0);
        Query_FtpInterface()->SetNotify(nullptr, 0);
    }
    RecordingTarget m_target;
};

// Runs one check on a point marked as checking, recording whether it was still marked at each post.
template <class Point> std::vector<bool> checkingAtPosts(RecordingTarget& target, Point& p) {
    std::vector<bool> checking;
    // Records isChecking at each post, so a true entry shows the post came while the point was
    // still marked as checking.
    target.onPost = [&](const Posted&) { checking.push_back(p.isChecking()); };
    p.m_bState.fetch_or(p.m_checkingBit);
    testsupport::runCheck(p, kSlot);
    // The cast is needed because ~ promotes the bit to int, while m_bState holds uint8_t.
    p.m_bState.fetch_and(static_cast<uint8_t>(~p.m_checkingBit));
    // Cleared before returning because the hook captures the local vector and the point by
    // reference.
    target.onPost = nullptr;
    return checking;
}

TEST_F(InetNotifyTest, FailedFtpLogInPostsEndWhileChecking) {
    testsupport::FtpSpec s;
    // Nothing listens on a free port, so the log-in fails with 20 and posts exactly one end while
    // the point is still marked.
    s.port = testsupport::freePort();
    auto p = testsupport::makeFtpPoint(s);
    std::vector<bool> checking = checkingAtPosts(m_target, *p);
    EXPECT_EQ(p->m_nResult.load(), 20);
    EXPECT_EQ(m_target.posts(), (std::vector<Posted>{{kFtpMsg, NOTIFY_END, kSlot}}));
    EXPECT_EQ(checking, std::vector<bool>{true});
}

TEST_F(InetNotifyTest, WebFailureBeforeTheSendPostsEndWhileChecking) {
    testsupport::WebSpec s;
    s.port = testsupport::freePort();
    auto p = testsupport::makeWebPoint(s);
    p->m_dwRequestFlags = 0x1; // a flag the request does not take: the request cannot be opened
    std::vector<bool> checking = checkingAtPosts(m_target, *p);
    // The unopenable request gives result 1 with the invalid parameter error and an early end
    // post.
    EXPECT_EQ(p->m_nResult.load(), 1);
    EXPECT_EQ(p->m_dwLastError, platform::kErrorInvalidParameter);
    EXPECT_EQ(m_target.posts(), (std::vector<Posted>{{kWebMsg, NOTIFY_END, kSlot}}));
    EXPECT_EQ(checking, std::vector<bool>{true});
}

// A refused send gives 20 but posts nothing early, unlike the failed FTP log-in above.
TEST_F(InetNotifyTest, FailedSendPostsNothingEarly) {
    testsupport::WebSpec s;
    s.port = testsupport::freePort();
    auto p = testsupport::makeWebPoint(s);
    EXPECT_TRUE(checkingAtPosts(m_target, *p).empty());
    EXPECT_EQ(p->m_nResult.load(), 20);
    EXPECT_TRUE(m_target.posts().empty());
}

TEST_F(InetNotifyTest, PassedOrFailedChecksReachTheConsoleThroughTheModules) {
    // Both module points use the same closed port, so every check they run fails.
    uint16_t closed = testsupport::freePort();
    int32_t ftp = Query_FtpInterface()->AddPoint("ftp refused", "127.0.0.1", nullptr, closed, "u", "p", nullptr,
                                                 nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0,
                                                 3600, "/dev/null");
    int32_t web = Query_Interface()->AddPoint("web refused", "127.0.0.1", "/", closed, nullptr, "", "", nullptr,
                                              nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, 0, 0, 0, 0, 3600, "/dev/null");
    ASSERT_GE(ftp, 0);
    ASSERT_GE(web, 0);
    // Counts posts by message and point index, and waits for at least three FTP and two web posts,
    // the lengths of the sequences expected below.
    auto done = [&](const std::vector<Posted>& all) {
        size_t f = 0, w = 0;
        for (const Posted& p : all) {
            if (p.msg == kFtpMsg && p.lParam == ftp) ++f;
            if (p.msg == kWebMsg && p.lParam == web) ++w;
        }
        return f >= 3 && w >= 2;
    };
    EXPECT_TRUE(m_target.waitUntil(done, std::chrono::seconds(30)));
    Query_FtpInterface()->RemovePoint(ftp);
    Query_Interface()->RemovePoint(web);
    std::vector<uintptr_t> ftpKinds, webKinds;
    for (const Posted& p : m_target.posts()) {
        if (p.msg == kFtpMsg && p.lParam == ftp) ftpKinds.push_back(p.wParam);
        if (p.msg == kWebMsg && p.lParam == web) webKinds.push_back(p.wParam);
    }
    // The FTP point's second end matches the early post a failed log-in makes; a failed web send
    // makes none.
    EXPECT_EQ(ftpKinds, (std::vector<uintptr_t>{NOTIFY_BEGIN, NOTIFY_END, NOTIFY_END}));
    EXPECT_EQ(webKinds, (std::vector<uintptr_t>{NOTIFY_BEGIN, NOTIFY_END}));
}

} // namespace
