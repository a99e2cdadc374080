// hostile_test.cpp - every check and the alert mail against peers that misbehave, through real points.
//
// Each case registers one point (interval 1 s) against a hostile peer and proves that its first
// check ends with the case's code within the case's bound, that the worker starts its next
// check, that RemovePoint during that check returns within about REMOVE_WAIT_MS with the slot
// free, that the given-up worker posts nothing more and ends by itself, and that no descriptor
// is left behind. The environment variable PELLIMOR_HOSTILE_KIND (port, ftp, http, https, pop3,
// smtp, alert) picks the cases of one kind, so that the kinds run as separate tests side by side.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "hostile_peer.h"
#include "platform/inet.h"
#include "probe/check_hook.h"
#include "probe/line_reader.h"
#include "sondel/points.h"
#include "sondel/sondel.h"
#include "support/net_util.h"
#include "support/probe_items.h"
#include "support/recording_target.h"

namespace {

using namespace testsupport;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Short time-outs keep the cases fast; the product keeps its own.
constexpr uint32_t kInetTestConnectMs = 1500;
constexpr uint32_t kInetTestIdleMs = 1500;
constexpr uint32_t kInetTestTransferMs = 4000; // a body trickled in slower than this ends with a time-out
constexpr uint32_t kReplyTestLimitMs = 3000;
constexpr auto kRemoveBound = milliseconds(5000); // REMOVE_WAIT_MS and some slack
constexpr auto kWorkerEndSlack = milliseconds(15000);

enum class Kind { Port, Ftp, Http, Https, Pop3, Smtp, Alert, Count };

constexpr std::array<const char*, static_cast<size_t>(Kind::Count)> kKindNames = {
    "port", "ftp", "http", "https", "pop3", "smtp", "alert",
};
static_assert(kKindNames.size() == 7);

constexpr uint32_t kNotifyMsg = 1400;

struct HostileCase {
    Kind kind;
    const char* name;
    Misbehaviour how;
    FirstWords waitFor;
    const char* text;
    size_t trickleBytes;
    const char* findText;  // web only
    int expected;          // the check's code; for Alert the mail's result (0, -1 no dialogue, -2 refused)
    uint32_t boundMs;      // the first check (Alert: the mail) ends within this
};

constexpr const char* kTeraHead = "HTTP/1.1 200 OK\r\nContent-Length: 1099511627776\r\n\r\n";
constexpr const char* kOpenHead = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
constexpr const char* kStatusLine = "HTTP/1.1 200 OK\r\n";
constexpr const char* kCutHead = "HTTP/1.1 200 OK\r\nContent-Le";
constexpr const char* kSmtpTrickle = "220-mail.example.test sends its greeting one byte at a time ";
// Well-formed dialogues up to the reply that misbehaves (see PeerPlan::text).
constexpr const char* kFtpAtUser = "220 ftp ready\r\n|";
constexpr const char* kFtpAtPass = "220 ftp ready\r\n|331 password please\r\n|230 logg";
constexpr const char* kPop3AtPass = "+OK ready\r\n|+OK user\r\n|";
constexpr const char* kSmtpAtAuth = "220 mx\r\n|250-mx\r\n250 8BITMIME\r\n|334-AUTH LOGIN answered slowly ";
constexpr const char* kSmtpAtPassword =
    "220 mx\r\n|250 8BITMIME\r\n|334 VXNlcg==\r\n|334 UGFzcw==\r\n|235 2.7";
constexpr const char* kSmtpAtEhlo = "220 mx\r\n|250-";
constexpr const char* kMailAtData =
    "220 mx\r\n|250 hello\r\n|250 sender ok\r\n|250 rcpt ok\r\n|354 go ahead\r\n|";
constexpr const char* kMailAtRcpt =
    "220 mx\r\n|250 hello\r\n|250 sender ok\r\n|250-recipient checked slowly ";

using K = Kind;
using M = Misbehaviour;
using W = FirstWords;

// clang-format off
// Columns: kind, name, behaviour, first words awaited, text, trickled bytes, search text, code,
// bound (ms), known gap.
const HostileCase kCases[] = {
    {K::Port,  "Silent",          M::Silent,      W::None,     "",                  0,  nullptr,  0,  4000},
    {K::Port,  "Trickle",         M::Trickle,     W::None,     "SSH-2.0-x\r\n",     5,  nullptr,  0,  4000},
    {K::Port,  "Flood",           M::Flood,       W::None,     "",                  0,  nullptr,  0,  4000},
    {K::Port,  "Reset",           M::Reset,       W::None,     "SSH-2.0-",          0,  nullptr,  0,  4000},

    {K::Ftp,   "Silent",          M::Silent,      W::None,     "",                  0,  nullptr,  9,  8000},
    {K::Ftp,   "Trickle",         M::Trickle,     W::None,     "220 ftp ready\r\n", 5,  nullptr,  9,  8000},
    {K::Ftp,   "Flood",           M::Flood,       W::None,     "220-",              0,  nullptr,  22, 8000},
    {K::Ftp,   "Reset",           M::Reset,       W::None,     "220 ftp.exa",       0,  nullptr,  22, 6000},
    {K::Ftp,   "SilentAtUser",    M::Silent,      W::None,     kFtpAtUser,          0,  nullptr,  9,  8000},
    {K::Ftp,   "ResetAtPass",     M::Reset,       W::None,     kFtpAtPass,          0,  nullptr,  22, 6000},

    {K::Http,  "Silent",          M::Silent,      W::HttpHead, "",                  0,  nullptr,  9,  8000},
    {K::Http,  "Trickle",         M::Trickle,     W::HttpHead, kStatusLine,         5,  nullptr,  9,  8000},
    {K::Http,  "Flood",           M::Flood,       W::HttpHead, "",                  0,  nullptr,  7,  8000},
    {K::Http,  "FloodStatus",     M::Flood,       W::HttpHead, "HTTP/1.1 200 ",     0,  nullptr,  1,  8000},
    {K::Http,  "Reset",           M::Reset,       W::HttpHead, kCutHead,            0,  nullptr,  22, 6000},
    {K::Http,  "EndlessTera",     M::EndlessBody, W::HttpHead, kTeraHead,           0,  "needle", 25, 30000},
    {K::Http,  "EndlessNoLen",    M::EndlessBody, W::HttpHead, kOpenHead,           0,  "needle", 25, 30000},
    {K::Http,  "TrickleBody",     M::TrickleBody, W::HttpHead, kTeraHead,      40, "needle",  9, 15000},
    {K::Http,  "EndlessNoFind",   M::EndlessBody, W::HttpHead, kTeraHead,           0,  nullptr,  0,  6000},

    {K::Https, "HandshakeStall",  M::TlsStall,    W::AnyBytes, "",                  0,  nullptr,  9,  8000},
    {K::Https, "Silent",          M::Silent,      W::None,     "",                  0,  nullptr,  9,  8000},
    {K::Https, "Trickle",         M::Trickle,     W::AnyBytes, kStatusLine,         5,  nullptr,  9,  8000},
    {K::Https, "Flood",           M::Flood,       W::AnyBytes, "",                  0,  nullptr,  1,  8000},
    {K::Https, "Reset",           M::Reset,       W::AnyBytes, "\x16\x03\x03\x00",  0,  nullptr,  1,  6000},

    {K::Pop3,  "Silent",          M::Silent,      W::None,     "",                  0,  nullptr,  64, 16000},
    {K::Pop3,  "Trickle",         M::Trickle,     W::None,     "+OK ready\r\n",     5,  nullptr,  64, 12000},
    {K::Pop3,  "Flood",           M::Flood,       W::None,     "+OK ",              0,  nullptr,  65, 8000},
    {K::Pop3,  "Reset",           M::Reset,       W::None,     "+OK pop3.exa",      0,  nullptr,  65, 6000},
    {K::Pop3,  "SilentAtPass",    M::Silent,      W::None,     kPop3AtPass,         0,  nullptr,  66, 16000},

    {K::Smtp,  "Silent",          M::Silent,      W::None,     "",                  0,  nullptr,  53, 5000},
    {K::Smtp,  "Trickle",         M::Trickle,     W::None,     kSmtpTrickle,        40, nullptr,  53, 15000},
    {K::Smtp,  "Flood",           M::Flood,       W::None,     "220-",              0,  nullptr,  53, 12000},
    {K::Smtp,  "Reset",           M::Reset,       W::None,     "220 mail.exa",      0,  nullptr,  53, 6000},
    {K::Smtp,  "FloodAtEhlo",     M::Flood,       W::None,     kSmtpAtEhlo,         0,  nullptr,  55, 12000},
    {K::Smtp,  "TrickleAtAuth",   M::Trickle,     W::None,     kSmtpAtAuth,         40, nullptr,  56, 15000},
    {K::Smtp,  "ResetAtPassword", M::Reset,       W::None,     kSmtpAtPassword,     0,  nullptr,  58, 6000},

    {K::Alert, "Silent",          M::Silent,      W::None,     "",                  0,  nullptr,  -1, 5000},
    {K::Alert, "Trickle",         M::Trickle,     W::None,     kSmtpTrickle,        40, nullptr,  -1, 15000},
    {K::Alert, "Flood",           M::Flood,       W::None,     "220-",              0,  nullptr,  -1, 12000},
    {K::Alert, "Reset",           M::Reset,       W::None,     "220 mail.exa",      0,  nullptr,  -1, 6000},
    {K::Alert, "SilentAtData",    M::Silent,      W::None,     kMailAtData,         0,  nullptr,  -2, 9000},
    {K::Alert, "TrickleAtRcpt",   M::Trickle,     W::None,     kMailAtRcpt,         40, nullptr,  -2, 15000},
};
// clang-format on

std::vector<HostileCase> selectedCases() {
    const char* only = std::getenv("PELLIMOR_HOSTILE_KIND");
    std::vector<HostileCase> out;
    for (const HostileCase& c : kCases)
        if (!only || !*only || std::strcmp(only, kKindNames[static_cast<size_t>(c.kind)]) == 0)
            out.push_back(c);
    return out;
}

// The module of a kind, seen through what all five tables share.
struct ModuleOps {
    int32_t (*setNotify)(void*, uint32_t);
    int32_t (*init)();
    int32_t (*removePoint)(int32_t);
    const sondel::PointCore* (*point)(int32_t slot);
};

template <class Iface> ModuleOps opsOf(const Iface* (*query)()) {
    static const Iface* iface = query();
    return {iface->SetNotify, iface->Init, iface->RemovePoint,
            [](int32_t slot) -> const sondel::PointCore* { return iface->GetPoints(0)[slot]; }};
}

ModuleOps moduleOf(Kind kind) {
    switch (kind) {
    case Kind::Ftp:
        return opsOf(&Query_FtpInterface);
    case Kind::Http:
    case Kind::Https:
        return opsOf(&Query_Interface);
    case Kind::Pop3:
        return opsOf(&Query_Pop3Interface);
    case Kind::Smtp:
        return opsOf(&Query_SmtpInterface);
    default:
        return opsOf(&Query_AllInterface);
    }
}

int32_t addPoint(Kind kind, const Item& item) {
    switch (kind) {
    case Kind::Ftp:
        return item.addFtp();
    case Kind::Http:
    case Kind::Https:
        return item.addWeb();
    case Kind::Pop3:
        return item.addPop3();
    case Kind::Smtp:
        return item.addSmtp();
    default:
        return item.addPort();
    }
}

// One notification of the watched slot, with the point's code when it was posted.
struct Seen {
    uintptr_t what;
    int code;
    Clock::time_point at;
};

bool taskAlive(uint32_t tid) {
    return fileExists("/proc/self/task/" + std::to_string(tid));
}

class HostilePeers : public ::testing::TestWithParam<HostileCase> {
protected:
    static void SetUpTestSuite() {
        platform::setInetTimeoutsForTest(kInetTestConnectMs, kInetTestIdleMs, kInetTestTransferMs);
        sondel::setReplyTimeLimitForTest(kReplyTestLimitMs);
    }
    static void TearDownTestSuite() {
        platform::setInetTimeoutsForTest(0, 0);
        sondel::setReplyTimeLimitForTest(0);
    }
};

TEST_P(HostilePeers, CheckEndsWithItsCodeAndThePointGoesAway) {
    const HostileCase& c = GetParam();
    const ModuleOps module = moduleOf(c.kind);
    ASSERT_EQ(module.init(), 0);
    TempDir tmp;
    const ClosedPort closed; // where the alert cases' check fails at once
    const int fdsBefore = openDescriptorCount();

    PeerPlan plan{c.how, c.waitFor, c.text, c.trickleBytes};
    std::unique_ptr<HostilePeer> peer;
    std::string peerHost = "127.0.0.1";
    if (c.kind == Kind::Alert) {
        peerHost = bindPort25(plan, peer);
        ASSERT_FALSE(peerHost.empty()) << "no loopback address with a free port 25";
    } else {
        peer = std::make_unique<HostilePeer>(plan);
        ASSERT_TRUE(peer->ok());
    }

    Item item;
    item.name = std::string("hostile ") + c.name;
    item.logFile = tmp.file("point.log");
    item.host = peerHost;
    item.port = peer->port();
    item.path = "/";
    item.user = "watcher";
    item.password = "secret";
    item.logon = 1;
    item.https = c.kind == Kind::Https ? 1 : 0;
    if (c.findText) item.findText = c.findText;
    if (c.kind == Kind::Alert) {
        // A check that fails at once (nothing listens there); its alert goes to the peer.
        item.host = "127.0.0.1";
        item.port = closed.port();
        item.smtpServer = peerHost;
        item.sender = "probe@example.test";
        item.mailTo = "ops@example.test";
        item.mailSeconds = 0;
        item.runSeconds = 3600;
    }

    std::mutex lock;
    std::vector<Seen> seen;
    RecordingTarget target;
    std::atomic<int32_t> watched{-1};
    target.onPost = [&](const Posted& p) {
        if (p.lParam != watched.load()) return;
        const int code = module.point(static_cast<int32_t>(p.lParam))->m_nResult.load();
        std::lock_guard<std::mutex> g(lock);
        seen.push_back({p.wParam, code, Clock::now()});
    };
    module.setNotify(&target, kNotifyMsg);
    // The results of the watched point's alert mails, in order.
    struct MailResults {
        std::mutex lock;
        std::vector<int32_t> results;
        const sondel::PointCore* point = nullptr;
    } mails;

    const int32_t slot = addPoint(c.kind, item);
    ASSERT_GE(slot, 0);
    mails.point = module.point(slot); // the first check is a second away
    sondel::setMailWatch(
        [](const sondel::PointCore& p, int32_t result, void* ctx) {
            auto* seenMails = static_cast<MailResults*>(ctx);
            std::lock_guard<std::mutex> g(seenMails->lock);
            if (&p == seenMails->point) seenMails->results.push_back(result);
        },
        &mails);
    watched.store(slot);

    // The first check ends, and the worker begins its next one.
    auto snapshot = [&] {
        std::lock_guard<std::mutex> g(lock);
        return seen;
    };
    auto beganTwice = [&] {
        size_t n = 0;
        for (const Seen& s : snapshot())
            n += s.what == NOTIFY_BEGIN;
        return n >= 2;
    };
    const bool again = eventually(beganTwice, milliseconds(c.boundMs) + milliseconds(5000));
    const std::vector<Seen> first = snapshot();
    const uint32_t workerTid = module.point(slot)->m_dwThreadId;

    // RemovePoint while the second check is under way.
    const auto removeStart = Clock::now();
    EXPECT_EQ(module.removePoint(slot), 0);
    const auto removeTook = Clock::now() - removeStart;
    EXPECT_LE(removeTook, kRemoveBound);
    EXPECT_EQ(module.point(slot), nullptr);
    const size_t postsAtRemoval = target.postsFor(slot).size();

    // The given-up worker ends by itself (its check returns) and posts nothing on the way.
    EXPECT_TRUE(eventually([&] { return !taskAlive(workerTid); }, milliseconds(c.boundMs) + kWorkerEndSlack))
        << "the worker of a removed point never ended";
    EXPECT_EQ(target.postsFor(slot).size(), postsAtRemoval);
    watched.store(-1);
    module.setNotify(nullptr, 0);
    sondel::setMailWatch(nullptr, nullptr);
    peer->stop();
    EXPECT_TRUE(eventually([&] { return openDescriptorCount() <= fdsBefore; }, milliseconds(3000)))
        << "descriptors before " << fdsBefore << ", after " << openDescriptorCount();

    ASSERT_TRUE(again) << "the worker never began its next check";
    // The first check: BEGIN, then one END (two for early failures of web and FTP checks).
    ASSERT_GE(first.size(), 3u);
    ASSERT_EQ(first.front().what, static_cast<uintptr_t>(NOTIFY_BEGIN));
    size_t lastEnd = 1;
    while (lastEnd + 1 < first.size() && first[lastEnd + 1].what == NOTIFY_END)
        ++lastEnd;
    ASSERT_EQ(first[lastEnd].what, static_cast<uintptr_t>(NOTIFY_END));
    const auto checkTook = first[lastEnd].at - first.front().at;

    if (c.kind == Kind::Alert) {
        // The check fails at once; the mail's outcome is in the check's log line.
        EXPECT_EQ(first[lastEnd].code, 31);
        ASSERT_GT(first.size(), lastEnd + 1);
        const auto mailTook = first[lastEnd + 1].at - first[lastEnd].at;
        EXPECT_LE(mailTook, milliseconds(c.boundMs));
        const std::vector<std::string> lines = logLines(item.logFile);
        ASSERT_FALSE(lines.empty());
        const char* part = c.expected == 0 ? " MAIL SEND OK;" : " MAIL SEND ERROR;";
        EXPECT_NE(lines.front().find(part), std::string::npos) << lines.front();
        EXPECT_GE(peer->connections(), 1);
        std::lock_guard<std::mutex> g(mails.lock);
        ASSERT_FALSE(mails.results.empty());
        EXPECT_EQ(mails.results.front(), c.expected) << "the first mail's result: 0, -1 no dialogue, -2 refused";
    } else {
        EXPECT_EQ(first[lastEnd].code, c.expected);
        EXPECT_LE(checkTook, milliseconds(c.boundMs));
    }
}

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << kKindNames[static_cast<size_t>(c.kind)] << "/" << c.name;
}

std::string caseName(const ::testing::TestParamInfo<HostileCase>& info) {
    return std::string(kKindNames[static_cast<size_t>(info.param.kind)]) + "_" + info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Table, HostilePeers, ::testing::ValuesIn(selectedCases()), caseName);

} // namespace
