// web_scripted_test.cpp - the web check's search and failures against a byte-exact scripted HTTP peer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/inet.h"
#include "probe/inet/inet_points.h"
#include "probe/inet/scripted_http_peer.h"
#include "support/net_util.h"

namespace {

using testsupport::httpHead;
using testsupport::HttpScript;
using testsupport::ScriptedHttpPeer;

// 8191 is the size of the first window of body the search sees. The cases place text just before,
// across and at the end of this boundary.
constexpr size_t kFirstWindow = 8191; // body bytes in the first window
const std::string kNeedle = "NEEDLE";

std::string withLength(const std::string& body) {
    return httpHead("200 OK", "Content-Length: " + std::to_string(body.size()) + "\r\n") + body;
}

// filler of n bytes, then text, then filler up to total bytes
std::string bodyWith(size_t at, const std::string& text, size_t total) {
    std::string b(at, 'a');
    b += text;
    if (b.size() < total) b.append(total - b.size(), 'a');
    return b;
}

struct ScriptCase {
    const char* name;
    HttpScript script;
    const char* findText;
    uint32_t ignoreCase;
    uint8_t expected;
};

std::vector<ScriptCase> scriptCases() {
    // The zero byte sits at offset 100 with NEEDLE right after it, inside the first window; the
    // expected 25 shows the text after the zero byte is not searched.
    std::string nul = bodyWith(100, std::string("\0", 1) + kNeedle, 200);
    std::string nulThenLater = bodyWith(100, std::string("\0", 1), 20000);
    // Puts NEEDLE at offset 9000, past the first 8191-byte window. The zero byte at 100 then no
    // longer hides it, and the case passes.
    nulThenLater.replace(9000, kNeedle.size(), kNeedle);
    // 17 MiB of filler put the text past the 16 MiB search limit, so it is not found.
    std::string big(17u << 20, 'a');
    big += kNeedle;
    // The second piece of "text in pieces" is 3 + 24 = 27 bytes and the first body piece is 13,
    // matching Content-Length 40. The body shorter than its Content-Length still ends as a search
    // result, 25 or 0, not as a transport failure. {{}, false, true} closes at once and {{}, true,
    // false} holds the connection silent; the expected codes are 7 and 9.
    return {
        {"text in the first window", {{withLength(bodyWith(10, kNeedle, 100))}}, "NEEDLE", 0, 0},
        {"text across two reads", {{withLength(bodyWith(kFirstWindow - 3, kNeedle, 20000))}}, "NEEDLE", 0, 0},
        {"text in the last L bytes of a window",
         {{withLength(bodyWith(kFirstWindow - kNeedle.size(), kNeedle, 20000))}}, "NEEDLE", 0, 0},
        {"text at the very end", {{withLength(bodyWith(30000, kNeedle, 0))}}, "NEEDLE", 0, 0},
        {"text sent in pieces",
         {{httpHead("200 OK", "Content-Length: 40\r\n") + "0123456789NEE", "DLE" + std::string(24, 'z')}},
         "NEEDLE", 0, 0},
        {"ignore case", {{withLength(bodyWith(5000, "nEeDlE", 9000))}}, "NEEDLE", 1, 0},
        {"exact case", {{withLength(bodyWith(5000, "nEeDlE", 9000))}}, "NEEDLE", 0, 25},
        {"zero byte hides the rest of its window", {{withLength(nul)}}, "NEEDLE", 0, 25},
        {"zero byte in an earlier window", {{withLength(nulThenLater)}}, "NEEDLE", 0, 0},
        {"body shorter than its Content-Length",
         {{httpHead("200 OK", "Content-Length: 5000\r\nConnection: close\r\n") + "only a little"}}, "NEEDLE", 0, 25},
        {"short body holding the text",
         {{httpHead("200 OK", "Content-Length: 5000\r\nConnection: close\r\n") + "a NEEDLE"}}, "NEEDLE", 0, 0},
        {"no Content-Length, read to the close",
         {{httpHead("200 OK", "Connection: close\r\n") + bodyWith(40000, kNeedle, 41000)}}, "NEEDLE", 0, 0},
        {"no Content-Length and no search", {{httpHead("200 OK", "Connection: close\r\n") + "hello"}}, nullptr, 0, 0},
        {"no Content-Length, text missing",
         {{httpHead("200 OK", "Connection: close\r\n") + std::string(30000, 'q')}}, "NEEDLE", 0, 25},
        {"search stops after 16 MiB",
         {{httpHead("200 OK", "Connection: close\r\n") + big}}, "NEEDLE", 0, 25},
        {"Content-Length bounds the search",
         {{httpHead("200 OK", "Content-Length: 10\r\n") + "aaaaaaaaaa"}}, "NEEDLE", 0, 25},
        {"empty body", {{httpHead("200 OK", "Content-Length: 0\r\n")}}, "NEEDLE", 0, 25},
        {"status 403", {{httpHead("403 Forbidden", "Content-Length: 6\r\n") + "NEEDLE"}}, "NEEDLE", 0, 4},
        {"status 304 passes", {{httpHead("304 Not Modified", "")}}, nullptr, 0, 0},
        {"status 204 passes", {{httpHead("204 No Content", "")}}, nullptr, 0, 0},
        {"closed without a reply", {{}, false, true}, nullptr, 0, 7},
        {"not HTTP at all", {{"SSH-2.0-OpenSSH\r\n"}}, nullptr, 0, 7},
        {"silent after accepting", {{}, true, false}, nullptr, 0, 9},
        {"silent after the head", {{httpHead("200 OK", "Content-Length: 100\r\n") + "abc"}, true, false},
         "NEEDLE", 0, 9},
    };
}

class WebScriptedTest : public ::testing::Test {
protected:
    // The timeouts set here keep the silent-peer cases short. TearDown's 0, 0 call runs after each
    // test, so other suites do not keep these values.
    void SetUp() override { platform::setInetTimeoutsForTest(5000, 1000); }
    void TearDown() override { platform::setInetTimeoutsForTest(0, 0); }
};

TEST_F(WebScriptedTest, ScriptsGiveTheirResults) {
    for (const ScriptCase& c : scriptCases()) {
        // A new peer per case, so each case gets its own port and script. The destructor stops and
        // joins the peer thread before the next case starts.
        ScriptedHttpPeer peer(c.script);
        testsupport::WebSpec s;
        s.port = peer.port();
        s.path = "/probe?x=1";
        s.findText = c.findText;
        s.ignoreCase = c.ignoreCase;
        auto p = testsupport::makeWebPoint(s);
        EXPECT_EQ(testsupport::runCheck(*p), c.expected) << c.name << " (last error " << p->m_dwLastError << ")";
    }
}

TEST_F(WebScriptedTest, RequestIsAPlainGetWithTheAgent) {
    ScriptedHttpPeer peer({{withLength("fine")}});
    testsupport::WebSpec s;
    s.port = peer.port();
    s.path = "/status/page.html?full=1";
    auto p = testsupport::makeWebPoint(s);
    ASSERT_EQ(testsupport::runCheck(*p), 0);
    auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& r = requests[0];
    // rfind with position 0 matches only at the start, so the head must begin with exactly this
    // request line.
    EXPECT_EQ(r.rfind("GET /status/page.html?full=1 HTTP/1.1\r\n", 0), 0u) << r;
    EXPECT_NE(r.find("\r\nUser-Agent: Halvenor\r\n"), std::string::npos) << r;
    // The Host header carries the loopback address and the peer's port.
    EXPECT_NE(r.find("\r\nHost: 127.0.0.1:" + std::to_string(peer.port()) + "\r\n"), std::string::npos) << r;
    EXPECT_EQ(r.find("Referer"), std::string::npos) << r;
    EXPECT_EQ(r.find("Authorization"), std::string::npos) << r;
}

// One point is reused for two responses. The first sets the stored length to 6; the second has no
// Content-Length and puts NEEDLE after 20000 bytes. Finding it shows the old 6 was not used as a
// bound, and the stored 6 stays.
TEST_F(WebScriptedTest, AnEarlierLengthDoesNotBoundALaterResponse) {
    testsupport::WebSpec s;
    s.findText = "NEEDLE";
    auto p = testsupport::makeWebPoint(s);
    {
        // The block ends the first peer before the second one listens.
        ScriptedHttpPeer peer({{withLength("NEEDLE")}});
        p->m_wPort = peer.port();
        ASSERT_EQ(testsupport::runCheck(*p), 0);
        EXPECT_EQ(p->m_nContentLength, 6);
    }
    ScriptedHttpPeer peer({{httpHead("200 OK", "Connection: close\r\n") + bodyWith(20000, kNeedle, 0)}});
    p->m_wPort = peer.port();
    EXPECT_EQ(testsupport::runCheck(*p), 0);
    EXPECT_EQ(p->m_nContentLength, 6);
}

TEST_F(WebScriptedTest, NamedFailuresMapToTheirCodes) {
    testsupport::WebSpec refused;
    // A free port with nothing listening gives a refused connection, result 20.
    refused.port = testsupport::freePort();
    testsupport::WebSpec unknown;
    // The .invalid top-level name is reserved and never resolves, giving result 14.
    unknown.host = "no-such-host.invalid";
    unknown.port = 80;
    auto a = testsupport::makeWebPoint(refused);
    auto b = testsupport::makeWebPoint(unknown);
    EXPECT_EQ(testsupport::runCheck(*a), 20);
    EXPECT_EQ(a->m_dwLastError, platform::kInetCannotConnect);
    EXPECT_EQ(testsupport::runCheck(*b), 14);
    EXPECT_EQ(b->m_dwLastError, platform::kInetNameNotResolved);
}

TEST_F(WebScriptedTest, SilentServerTimesOutWithinBounds) {
    ScriptedHttpPeer peer({{}, true, false});
    testsupport::WebSpec s;
    s.port = peer.port();
    auto p = testsupport::makeWebPoint(s);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(testsupport::runCheck(*p), 9);
    // Twenty seconds is a loose bound: the check must give up by its own timeout rather than wait
    // forever.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)); // does not hang
}

} // namespace
