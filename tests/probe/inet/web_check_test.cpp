// web_check_test.cpp - the web check against a real nginx: pages, search, status, redirects, log-in, HTTPS.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/nginx_fixture.h"
#include "probe/inet/inet_points.h"
#include "support/net_util.h"
#include "support/stderr_capture.h"
#include "platform/trust_store.h"

// Under ThreadSanitizer: libcrypto is not instrumented, and OpenSSL 3.0 reports a race of its
// own between handshakes that verify against one shared CA store (an ASN1 string compared
// while another thread sets it under the store's lock; openssl/openssl issue 25202). Reports
// from inside libcrypto are left out; the engine's own code stays watched.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libcrypto.so\n"; }

namespace {

using testsupport::NginxFixture;
using testsupport::WebSpec;

class WebCheckTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The fixture is built once for the whole suite. A failed start is only recorded here, so
        // each test can report it through SetUp instead of the suite aborting at this point.
        s_nginx = new NginxFixture;
        s_started = s_nginx->start();
        // Points the HTTPS checks at the fixture's CA file, so the server certificates signed by
        // it verify. Tests that change this setting put it back before they end.
        platform::setInetCaFile(s_nginx->caFile().c_str());
    }
    static void TearDownTestSuite() {
        delete s_nginx;
        s_nginx = nullptr;
    }
    // Stops every test at once when nginx did not start, and shows the fixture's reason.
    void SetUp() override { ASSERT_TRUE(s_started) << s_nginx->why(); }

    static NginxFixture* s_nginx;
    static bool s_started;
};

NginxFixture* WebCheckTest::s_nginx = nullptr;
bool WebCheckTest::s_started = false;

// One row of the page table: where to connect, what to ask for, what to search, which credentials
// to send, and the result code runCheck must return.
struct PageCase {
    const char* name;
    uint16_t NginxFixture::*port;
    bool https;
    const char* host;
    const char* path;
    const char* findText;
    // Passed straight to WebSpec::ignoreCase; 1 makes the search case-blind, as the "hello WORLD"
    // row shows.
    uint32_t ignoreCase;
    const char* user;
    const char* password;
    uint8_t expected;
};

constexpr uint8_t kPassed = 0;
constexpr uint8_t kHttpStatus = 4;
constexpr uint8_t kNotFound = 25;
constexpr uint8_t kOtherError = 1;
constexpr uint8_t kUntrustedIssuer = 23;

// The two searches for the missing page expect the status code, not the not-found code, so a
// failing status ends the check before any search. "plain HTTP to the HTTPS port" also expects the
// status code: nginx's reply to plain text on its TLS port is a failing status, not a connection
// error.
const PageCase kPageCases[] = {
    {"plain page", &NginxFixture::http, false, "127.0.0.1", "/index.html", nullptr, 0, nullptr, nullptr, kPassed},
    {"root object", &NginxFixture::http, false, "127.0.0.1", "/", nullptr, 0, nullptr, nullptr, kPassed},
    {"text found", &NginxFixture::http, false, "127.0.0.1", "/index.html", "Pellimor test page", 0, nullptr,
     nullptr, kPassed},
    {"text not found", &NginxFixture::http, false, "127.0.0.1", "/index.html", "Not on this page", 0, nullptr,
     nullptr, kNotFound},
    {"ignore case matches any mix", &NginxFixture::http, false, "127.0.0.1", "/index.html", "hello WORLD", 1,
     nullptr, nullptr, kPassed},
    {"exact case only without ignore", &NginxFixture::http, false, "127.0.0.1", "/index.html", "hello world", 0,
     nullptr, nullptr, kNotFound},
    {"404 fails", &NginxFixture::http, false, "127.0.0.1", "/missing.html", nullptr, 0, nullptr, nullptr,
     kHttpStatus},
    {"404 fails before any search", &NginxFixture::http, false, "127.0.0.1", "/missing.html", "nginx", 0,
     nullptr, nullptr, kHttpStatus},
    {"500 fails", &NginxFixture::http, false, "127.0.0.1", "/error", nullptr, 0, nullptr, nullptr, kHttpStatus},
    {"redirect followed", &NginxFixture::http, false, "127.0.0.1", "/moved", "Pellimor test page", 0, nullptr,
     nullptr, kPassed},
    {"query kept", &NginxFixture::http, false, "127.0.0.1", "/index.html?a=1&b=2", "Pellimor", 0, nullptr,
     nullptr, kPassed},
    {"log-in needed", &NginxFixture::http, false, "127.0.0.1", "/auth/", nullptr, 0, nullptr, nullptr,
     kHttpStatus},
    {"log-in given", &NginxFixture::http, false, "127.0.0.1", "/auth/", "Members only", 0, "tester", "secret",
     kPassed},
    {"wrong password", &NginxFixture::http, false, "127.0.0.1", "/auth/", nullptr, 0, "tester", "wrong",
     kHttpStatus},
    {"chunked text found", &NginxFixture::http, false, "127.0.0.1", "/chunked/", "chunked Marker here", 0, nullptr,
     nullptr, kPassed},
    {"chunked without search", &NginxFixture::http, false, "127.0.0.1", "/chunked/", nullptr, 0, nullptr, nullptr,
     kPassed},
    {"chunked text not found", &NginxFixture::http, false, "127.0.0.1", "/chunked/", "Not on this page", 0,
     nullptr, nullptr, kNotFound},
    {"https good", &NginxFixture::https, true, "127.0.0.1", "/index.html", "Pellimor test page", 0, nullptr,
     nullptr, kPassed},
    {"https by host name", &NginxFixture::https, true, "localhost", "/index.html", nullptr, 0, nullptr, nullptr,
     kPassed},
    {"https 404", &NginxFixture::https, true, "127.0.0.1", "/missing.html", nullptr, 0, nullptr, nullptr,
     kHttpStatus},
    {"https expired", &NginxFixture::expired, true, "127.0.0.1", "/index.html", nullptr, 0, nullptr, nullptr,
     kOtherError},
    {"https other host name", &NginxFixture::otherHost, true, "127.0.0.1", "/index.html", nullptr, 0, nullptr,
     nullptr, kOtherError},
    {"https self-signed", &NginxFixture::selfSigned, true, "127.0.0.1", "/index.html", nullptr, 0, nullptr,
     nullptr, kUntrustedIssuer},
    {"plain HTTP to the HTTPS port", &NginxFixture::https, false, "127.0.0.1", "/index.html", nullptr, 0,
     nullptr, nullptr, kHttpStatus},
};

TEST_F(WebCheckTest, PagesGiveTheirResults) {
    for (const PageCase& c : kPageCases) {
        WebSpec s;
        s.host = c.host;
        s.port = s_nginx->*c.port;
        s.https = c.https;
        s.path = c.path;
        s.findText = c.findText;
        s.ignoreCase = c.ignoreCase;
        s.user = c.user;
        s.password = c.password;
        auto p = testsupport::makeWebPoint(s);
        // The point's last error is printed with the case name, so a wrong result can be traced to
        // its cause.
        EXPECT_EQ(testsupport::runCheck(*p), c.expected) << c.name << " (last error " << p->m_dwLastError << ")";
        // Whatever the outcome, including certificate and status failures, the check must leave
        // its session, connect and request handles released and null.
        EXPECT_EQ(p->m_hSession, nullptr) << c.name;
        EXPECT_EQ(p->m_hConnect, nullptr) << c.name;
        EXPECT_EQ(p->m_hRequest, nullptr) << c.name;
    }
}

// The result code alone does not tell the certificate failures apart, since expired and other-host
// both give kOtherError. The platform error number kept in m_dwLastError must name each one.
TEST_F(WebCheckTest, CertificateFailuresKeepTheirErrorNumbers) {
    struct Case {
        uint16_t NginxFixture::*port;
        uint32_t error;
    };
    const Case cases[] = {
        {&NginxFixture::expired, platform::kInetSecCertDateInvalid},
        {&NginxFixture::otherHost, platform::kInetSecCertCnInvalid},
        {&NginxFixture::selfSigned, platform::kInetInvalidCa},
    };
    for (const Case& c : cases) {
        WebSpec s;
        s.port = s_nginx->*c.port;
        s.https = true;
        auto p = testsupport::makeWebPoint(s);
        // The return value is ignored here; only the error number is compared.
        testsupport::runCheck(*p);
        EXPECT_EQ(p->m_dwLastError, c.error) << "port " << s.port;
    }
}

TEST_F(WebCheckTest, HeadersAreKeptAndAResponseWithoutLengthLeavesTheOldOne) {
    WebSpec s;
    s.port = s_nginx->http;
    auto p = testsupport::makeWebPoint(s);
    ASSERT_EQ(testsupport::runCheck(*p), 0);
    // Builds the expected page from the fixture's text. The stored Content-Length must equal that
    // size to the byte.
    std::string page = std::string("<html><body>") + testsupport::kNginxPageText + "</body></html>\n";
    EXPECT_EQ(p->m_nContentLength, static_cast<int32_t>(page.size()));
    // The Last-Modified header is kept as nginx sent it, in the GMT date form.
    EXPECT_NE(p->m_strLastModified.find("GMT"), std::string::npos) << p->m_strLastModified;

    // The chunked page has no Content-Length: the check passes, the stored length of an earlier
    // response stays, and that shorter length does not cut the search short.
    WebSpec c;
    c.port = s_nginx->http;
    c.path = "/chunked/";
    c.findText = "chunked Marker here";
    auto q = testsupport::makeWebPoint(c);
    // Sets a length of 10, shorter than the place of the marker text in the chunked page. The
    // search still finding the marker proves that a stored length does not bound a response that
    // has no length of its own.
    q->m_nContentLength = 10;
    EXPECT_EQ(testsupport::runCheck(*q), 0);
    EXPECT_EQ(q->m_nContentLength, 10);
}

TEST_F(WebCheckTest, NoDescriptorIsLeftOpen) {
    // One MiB of 'y' and then "tail". A search for "yyyy" is satisfied at once, while "tail"
    // forces the check to read the whole body; both ways must close every descriptor.
    s_nginx->writeFile("www/big.html", std::string(1 << 20, 'y') + "tail");
    // Covers plain, TLS, early stop, full read, status failure, certificate failure, and a refused
    // connection on a free port with nothing listening.
    const WebSpec specs[] = {
        {"127.0.0.1", s_nginx->http, "/index.html", "Pellimor", 0, false, nullptr, nullptr},
        {"127.0.0.1", s_nginx->https, "/index.html", "Pellimor", 0, true, nullptr, nullptr},
        {"127.0.0.1", s_nginx->http, "/big.html", "yyyy", 0, false, nullptr, nullptr},  // stops early
        {"127.0.0.1", s_nginx->http, "/big.html", "tail", 0, false, nullptr, nullptr},  // reads it all
        {"127.0.0.1", s_nginx->http, "/missing.html", nullptr, 0, false, nullptr, nullptr},
        {"127.0.0.1", s_nginx->selfSigned, "/index.html", nullptr, 0, true, nullptr, nullptr},
        {"127.0.0.1", testsupport::freePort(), "/", nullptr, 0, false, nullptr, nullptr},
    };
    // The thread's transfer engine keeps a wake-up pair for its life: start it first.
    testsupport::runCheck(*testsupport::makeWebPoint(specs[0]));
    for (const WebSpec& s : specs) {
        auto p = testsupport::makeWebPoint(s);
        // Counted after the point is made, so only descriptors the check itself opens and fails to
        // close change the count.
        int before = testsupport::openDescriptorCount();
        testsupport::runCheck(*p);
        EXPECT_EQ(testsupport::openDescriptorCount(), before) << "port " << s.port << " " << s.path;
    }
}

} // namespace

namespace {

// 8 threads × 6 checks = 48 checks. (t + i) % 2 alternates HTTP and HTTPS, so both kinds run side
// by side on every thread. The mixed-case text passes only through ignoreCase.
TEST_F(WebCheckTest, ManyThreadsCheckAtOnce) {
    constexpr int kThreads = 8;
    constexpr int kChecksEach = 6;
    std::atomic<int> passed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kChecksEach; ++i) {
                WebSpec s;
                s.https = (t + i) % 2 == 0;
                s.port = s.https ? s_nginx->https : s_nginx->http;
                s.findText = "pellimor TEST page";
                s.ignoreCase = 1;
                auto p = testsupport::makeWebPoint(s);
                if (testsupport::runCheck(*p, t) == 0) ++passed;
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(passed.load(), kThreads * kChecksEach);
}

TEST_F(WebCheckTest, TheTraceShowsTheDialogueButNoCredentials) {
    testsupport::TempDir dir;
    // Runs once over plain HTTP and once over TLS; the trace must look the same in both.
    for (bool https : {false, true}) {
        SCOPED_TRACE(https ? "https" : "http");
        WebSpec s;
        s.port = https ? s_nginx->https : s_nginx->http;
        s.https = https;
        s.path = "/auth/";
        s.findText = "Members only";
        s.user = "tester";
        s.password = "secret";
        auto p = testsupport::makeWebPoint(s);
        std::string trace;
        {
            // Tracing is turned on only inside this block, and stderr is captured into the
            // temporary directory until the block ends.
            testsupport::ScopedEnv on("SONDEL_INET_TRACE", "1");
            testsupport::StderrCapture capture(dir);
            EXPECT_EQ(testsupport::runCheck(*p), kPassed);
            trace = capture.text();
        }
        EXPECT_NE(trace.find("> GET /auth/ HTTP/1.1"), std::string::npos) << trace;
        // The Authorization header itself is traced, but its value is masked as ****.
        EXPECT_NE(trace.find("> Authorization: Basic ****"), std::string::npos) << trace;
        EXPECT_NE(trace.find("< HTTP/1.1 200"), std::string::npos) << trace;
        // Neither the encoded credentials nor the password in plain text may appear anywhere in
        // the trace.
        EXPECT_EQ(trace.find("dGVtcRPiHwXlF4MgbE"), std::string::npos) << "base64 of tester:secret: " << trace;
        EXPECT_EQ(trace.find("secret"), std::string::npos) << trace;
        // The trace holds the request and response heads only; the page's marker text must not
        // appear.
        EXPECT_EQ(trace.find("Members only"), std::string::npos) << "no body in the trace: " << trace;
    }
}

TEST_F(WebCheckTest, ANewCaSettingOrAChangedCaFileTakesEffectAtTheNextCheck) {
    testsupport::TempDir dir;
    const std::string testCa = s_nginx->caFile();
    // Swaps the last six characters of the CA path: a path such as dir/ca.pem becomes
    // dir/selfsigned.pem, the file that trusts the self-signed server.
    const std::string otherCa = s_nginx->caFile().substr(0, testCa.size() - 6) + "selfsigned.pem";
    const std::string changing = dir.file("trust.pem");
    auto check = [&](uint16_t port) {
        WebSpec s;
        s.port = port;
        s.https = true;
        return testsupport::runCheck(*testsupport::makeWebPoint(s));
    };
    // Each step sets a CA path and checks two servers. The good server passes only under the test
    // CA, and the self-signed one only under the other CA.
    const struct {
        const char* what;
        std::string setting;
        const char* content; // written to the changing file first; NULL: left alone
        uint8_t good, selfSigned;
    } steps[] = {
        {"the test CA", testCa, nullptr, kPassed, kUntrustedIssuer},
        {"another CA", otherCa, nullptr, kUntrustedIssuer, kPassed},
        {"back to the test CA", testCa, nullptr, kPassed, kUntrustedIssuer},
        {"a file holding the test CA", changing, "ca", kPassed, kUntrustedIssuer},
        {"the same file now holding another CA", changing, "other", kUntrustedIssuer, kPassed},
        {"a file that is gone", dir.file("missing.pem"), nullptr, 11, 11},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.what);
        // "ca" copies the test CA into the changing file; any other content copies the other CA.
        if (st.content)
            testsupport::writeFile(changing, testsupport::readFile(std::string(st.content) == "ca" ? testCa : otherCa));
        platform::setInetCaFile(st.setting.c_str());
        EXPECT_EQ(check(s_nginx->https), st.good);
        EXPECT_EQ(check(s_nginx->selfSigned), st.selfSigned);
    }
    // Restores the suite's CA setting, so the tests that follow verify against the test CA again.
    platform::setInetCaFile(testCa.c_str());
}

TEST_F(WebCheckTest, ChecksOnManyThreadsShareOneLoadOfTheCaStore) {
    // Sharing one loaded store needs libcurl to use this same OpenSSL; elsewhere the load count
    // has no meaning, so the test is skipped.
    if (!platform::canShareTrustStore()) GTEST_SKIP() << "libcurl's TLS library is not this OpenSSL";
    testsupport::TempDir dir;
    const std::string bundle = dir.file("bundle.pem");
    // The copy gives this test a path of its own, so the load counted below belongs to this
    // setting alone.
    testsupport::writeFile(bundle, testsupport::readFile(s_nginx->caFile()));
    platform::setInetCaFile(bundle.c_str());
    const uint64_t before = platform::trustStoreLoadsForTest();
    std::atomic<int> passed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 3; ++i) {
                WebSpec s;
                s.port = s_nginx->https;
                s.https = true;
                passed += testsupport::runCheck(*testsupport::makeWebPoint(s)) == kPassed;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(passed.load(), 24);
    // 8 threads × 3 checks = 24 checks must pass, yet the store may be loaded exactly once for all
    // of them.
    EXPECT_EQ(platform::trustStoreLoadsForTest() - before, 1u) << "one load for 24 checks on 8 threads";
    platform::setInetCaFile(s_nginx->caFile().c_str());
}

} // namespace
