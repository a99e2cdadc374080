// registration_test.cpp - binding order and the record-to-AddPoint mapping, through recording module tables.
#include "view_fake_probe.h"

#include "console/binding/notify_slots.h"
#include "console/binding/probe_binding.h"
#include "console/binding/vigrel_registration.h"
#include "console/store/record_text.h"

#include <QtTest>
#include <cstring>

using namespace pellimor;

namespace {

// A record with every text typed and every switch on; cases change what they test.
VigrelRecord typedRecord(int32_t kind) {
    // Value-initialised, so every field not set below starts at zero; the texts go through
    // copyField and are set to distinct values so each can be traced into the AddPoint arguments.
    VigrelRecord r{};
    r.nKind = kind;
    copyField(r.szName, "item");
    copyField(r.szHost, "host.example.org");
    // A port other than any well-known default, so the table can tell FTP, POP3, SMTP and port
    // items that pass the record's port (2121) from website items, which take theirs from the URL.
    r.wPort = 2121;
    r.bLogon = 1;
    copyField(r.szUser, "alice");
    copyField(r.szPassword, "secret");
    // Intervals are in minutes: 10 becomes the 600 checkSeconds and 20 the 1200 mail and run
    // seconds the table expects.
    r.nInterval = 10;
    copyField(r.szFindText, "Welcome");
    r.bSendMail = 1;
    copyField(r.szSmtpServer, "mail.example.org");
    r.cSmtpLogon = 1;
    copyField(r.szMailTo, "ops@example.org");
    copyField(r.szSender, "probe@example.org");
    copyField(r.szMailAccount, "account");
    copyField(r.szMailPassword, "mailpw");
    r.bRunOnFailure = 1;
    copyField(r.szRunTarget, "/usr/bin/true");
    r.nMailInterval = 20;
    r.nRunInterval = 20;
    r.bLogFile = 1;
    copyField(r.szLogFile, "/var/log/item.log");
    return r;
}

// One row per mapping check: the first group overrides the typed record, the second is what the
// fake module must receive, and recordUser is what szUser holds after registering. A null path or
// user means that argument is not compared.
struct MappingCase {
    const char* what;
    int32_t kind;
    const char* url;         // szHost; null keeps the typed host
    uint32_t logon, sendMail, runOnFailure;
    uint32_t interval, mailInterval, runInterval; // minutes
    // what the module is given
    const char* host;
    const char* path;
    uint16_t port;
    uint32_t https;
    const char* user;
    const char* mailTo;
    const char* runTarget;
    int32_t checkSeconds, mailSeconds, runSeconds;
    // what the record holds afterwards
    const char* recordUser;
};

// Short names for the kinds so each table row stays readable.
constexpr int32_t W = KIND_WEBSITE, F = KIND_FTP, P3 = KIND_POP3, S = KIND_SMTP, T = KIND_PORT;
constexpr const char* kHost = "host.example.org";
constexpr const char* kMail = "ops@example.org";
constexpr const char* kRun = "/usr/bin/true";

// Worked limits: 1092 minutes is 65520 seconds and passes as is, while 1093 is 65580, past 65535,
// so it is clamped to 65535. For the repeat intervals, 71582 minutes is 4294920 seconds, while
// 71583 is 4294980, past the 4294967-second cap, so it is clamped. A 0 check interval makes
// registration return ADDPOINT_BAD_INTERVAL.
const MappingCase kMappingCases[] = {
    // URL split of website items
    {"web host, port, path", W, "http://www.example.org:8080/x", 1, 1, 1, 10, 20, 20, "www.example.org", "/x", 8080,
     0, "alice", kMail, kRun, 600, 1200, 1200, "alice"},
    {"web https", W, "https://secure.example.org/a?b=1", 1, 1, 1, 10, 20, 20, "secure.example.org", "/a?b=1", 443,
     1, "alice", kMail, kRun, 600, 1200, 1200, "alice"},
    {"web without scheme", W, "www.example.org", 1, 1, 1, 10, 20, 20, "www.example.org", "/", 80, 0, "alice",
     kMail, kRun, 600, 1200, 1200, "alice"},
    {"web other scheme", W, "ftp://files.example.org/", 1, 1, 1, 10, 20, 20, "", "", 0, 0, "alice", kMail, kRun,
     600, 1200, 1200, "alice"},
    {"web bad port", W, "http://host:99999/", 1, 1, 1, 10, 20, 20, "", "", 0, 0, "alice", kMail, kRun, 600, 1200,
     1200, "alice"},
    {"web empty url", W, "", 1, 1, 1, 10, 20, 20, "", "", 0, 0, "alice", kMail, kRun, 600, 1200, 1200, "alice"},
    // logon switches
    {"web logon off empties the record", W, "http://h/", 0, 1, 1, 10, 20, 20, "h", "/", 80, 0, "", kMail, kRun, 600,
     1200, 1200, ""},
    {"ftp logon off passes no login", F, nullptr, 0, 1, 1, 10, 20, 20, kHost, "", 2121, 0, "", kMail, kRun, 600,
     1200, 1200, "alice"},
    {"ftp logon on", F, nullptr, 1, 1, 1, 10, 20, 20, kHost, "", 2121, 0, "alice", kMail, kRun, 600, 1200, 1200,
     "alice"},
    {"pop3 logon switch not looked at", P3, nullptr, 0, 1, 1, 10, 20, 20, kHost, nullptr, 2121, 0, "alice", kMail,
     kRun, 600, 1200, 1200, "alice"},
    {"smtp", S, nullptr, 1, 1, 1, 10, 20, 20, kHost, nullptr, 2121, 0, "alice", kMail, kRun, 600, 1200, 1200,
     "alice"},
    {"port", T, nullptr, 1, 1, 1, 10, 20, 20, kHost, nullptr, 2121, 0, nullptr, kMail, kRun, 600, 1200, 1200,
     "alice"},
    // mail and launch switches, for every kind
    {"web switches off", W, "http://h/", 1, 0, 0, 10, 20, 20, "h", "/", 80, 0, "alice", "", "", 600, 1200, 1200,
     "alice"},
    {"ftp switches off", F, nullptr, 1, 0, 0, 10, 20, 20, kHost, "", 2121, 0, "alice", "", "", 600, 1200, 1200,
     "alice"},
    {"pop3 switches off", P3, nullptr, 1, 0, 0, 10, 20, 20, kHost, nullptr, 2121, 0, "alice", "", "", 600, 1200,
     1200, "alice"},
    {"smtp mail off", S, nullptr, 1, 0, 1, 10, 20, 20, kHost, nullptr, 2121, 0, "alice", "", kRun, 600, 1200, 1200,
     "alice"},
    {"port run off", T, nullptr, 1, 1, 0, 10, 20, 20, kHost, nullptr, 2121, 0, nullptr, kMail, "", 600, 1200, 1200,
     "alice"},
    // minutes to seconds, clamped where the engine would wrap
    {"check interval past 16 bits", T, nullptr, 1, 1, 1, 1093, 20, 20, kHost, nullptr, 2121, 0, nullptr, kMail,
     kRun, 65535, 1200, 1200, "alice"},
    {"check interval at 16 bits", W, "http://h/", 1, 1, 1, 1092, 20, 20, "h", "/", 80, 0, "alice", kMail, kRun,
     65520, 1200, 1200, "alice"},
    {"repeat intervals at the millisecond limit", F, nullptr, 1, 1, 1, 10, 71582, 71583, kHost, "", 2121, 0,
     "alice", kMail, kRun, 600, 4294920, 4294967, "alice"},
    {"repeat intervals past 32 bits", P3, nullptr, 1, 1, 1, 10, 0xFFFFFFFFu, 0x80000000u, kHost, nullptr, 2121, 0,
     "alice", kMail, kRun, 600, 4294967, 4294967, "alice"},
    {"check interval 0", S, nullptr, 1, 1, 1, 0, 0, 0, kHost, nullptr, 2121, 0, "alice", kMail, kRun, 0, 0, 0,
     "alice"},
};

} // namespace

// Drives registration against the fake probe, which records each bind call, added point, command
// and removal, so tests compare what the module tables were given.
class RegistrationTest : public QObject {
    Q_OBJECT
    struct Target : platform::MessageTarget {
        // Refuses every message; only the target's address is compared, against what bind handed
        // to the modules.
        bool post(uint32_t, uintptr_t, intptr_t) override { return false; }
    } m_target;

private slots:
    // Clears the Init failures before binding, so a failure set by one test cannot leave a module
    // unbound in the next.
    void init() {
        for (bool& f : fakeprobe::probe().initFails) f = false;
        fakeprobe::reset();
        QVERIFY(fakeprobe::bind(&m_target));
    }

    // Expected order: each kind in turn is queried, initialised and given its notify id (1325 to
    // 1329, one per kind), and only after all five are bound are the point tables fetched.
    void bindsEachModuleInOrderThenTakesTheTables() {
        const std::vector<std::string> expected = {
            "query web",      "Init web",         "SetNotify web 1325",  "query ftp",         "Init ftp",
            "SetNotify ftp 1326", "query pop3",   "Init pop3",           "SetNotify pop3 1327", "query smtp",
            "Init smtp",      "SetNotify smtp 1328", "query port",       "Init port",         "SetNotify port 1329",
            "GetPoints web 0", "GetPoints ftp 0", "GetPoints pop3 0",    "GetPoints smtp 0",  "GetPoints port 0"};
        QCOMPARE(fakeprobe::probe().calls, expected);
        // The fake stores the target as an untyped pointer, so the expected one is cast through
        // MessageTarget* first to get the same address.
        QCOMPARE(fakeprobe::probe().target, static_cast<void*>(static_cast<platform::MessageTarget*>(&m_target)));
        // A second bind does nothing.
        fakeprobe::probe().calls.clear();
        platform::MessageTarget* other = nullptr;
        // Even with empty exports and a null target, a second bind reports success and calls no
        // module.
        QVERIFY(bindProbeExports(ProbeExports{}, other));
        QVERIFY(fakeprobe::probe().calls.empty());
    }

    // Loops over the table instead of using a data function; QVERIFY2 names the failing row, and
    // the fake is reset each time so added holds only this row's point.
    void mapsEachKindAsTabled() {
        for (const MappingCase& c : kMappingCases) {
            fakeprobe::reset();
            VigrelRecord rec = typedRecord(c.kind);
            rec.bLogon = c.logon;
            rec.bSendMail = c.sendMail;
            rec.bRunOnFailure = c.runOnFailure;
            rec.nInterval = c.interval;
            rec.nMailInterval = c.mailInterval;
            rec.nRunInterval = c.runInterval;
            if (c.url) copyField(rec.szHost, c.url);
            // Copied before registering, to check later that the record keeps its minutes and
            // host.
            const VigrelRecord before = rec;

            const int32_t result = registerVigrel(rec);
            QVERIFY2(fakeprobe::probe().added.size() == 1, c.what);
            const auto& [kind, a] = fakeprobe::probe().added.front();
            QCOMPARE(kind, c.kind);
            // Success returns 0, the first table slot; the result is also stored as the record's
            // point index.
            QCOMPARE(result, c.checkSeconds == 0 ? int32_t{ADDPOINT_BAD_INTERVAL} : 0);
            QCOMPARE(rec.nPointIndex, result);

            QCOMPARE(a.name, std::string("item"));
            QCOMPARE(a.host, std::string(c.host));
            if (c.path) QCOMPARE(a.path, std::string(c.path));
            QCOMPARE(a.port, c.port);
            if (c.kind == W) QCOMPARE(a.https, c.https);
            if (c.user) {
                QCOMPARE(a.user, std::string(c.user));
                // The password follows the user: it is expected only when a user is expected, and
                // is empty when the login is not passed.
                QCOMPARE(a.password, std::string(*c.user ? "secret" : ""));
            }
            QCOMPARE(a.mailTo, std::string(c.mailTo));
            QCOMPARE(a.runTarget, std::string(c.runTarget));
            QCOMPARE(a.checkSeconds, c.checkSeconds);
            QCOMPARE(a.mailSeconds, c.mailSeconds);
            QCOMPARE(a.runSeconds, c.runSeconds);

            // The record keeps minutes and what was typed, but a website's login with its switch off.
            QCOMPARE(fieldText(rec.szUser), QString(c.recordUser));
            // Only the website row with logon off expects an empty user, so only there is the
            // record's login cleared.
            QCOMPARE(fieldText(rec.szPassword), QString(*c.recordUser ? "secret" : ""));
            QCOMPARE(rec.nInterval, before.nInterval);
            QCOMPARE(rec.nMailInterval, before.nMailInterval);
            QCOMPARE(rec.nRunInterval, before.nRunInterval);
            QCOMPARE(fieldText(rec.szMailTo), QString(kMail));
            QCOMPARE(fieldText(rec.szRunTarget), QString(kRun));
            // The website URL is split into host, path and port for the module, but szHost keeps
            // the whole URL.
            QCOMPARE(fieldText(rec.szHost), fieldText(before.szHost));
        }
    }

    // Checks fields every kind passes unchanged or as constants; the website-only and SMTP-only
    // ones are compared under their kind.
    void passesTheFixedAndCopiedFields() {
        for (int32_t kind = 0; kind < kKindCount; ++kind) {
            fakeprobe::reset();
            VigrelRecord rec = typedRecord(kind);
            rec.cSmtpLogon = -1; // one byte, widened with its sign
            registerVigrel(rec);
            QCOMPARE(fakeprobe::probe().added.size(), size_t{1});
            const AddPointArgs& a = fakeprobe::probe().added.front().second;
            QCOMPARE(a.runParams, std::string(""));
            QCOMPARE(a.showCmd, 1);
            QCOMPARE(a.smtpServer, std::string("mail.example.org"));
            QCOMPARE(a.sender, std::string("probe@example.org"));
            QCOMPARE(a.mailAccount, std::string("account"));
            QCOMPARE(a.mailPassword, std::string("mailpw"));
            // The byte -1 must arrive as the int -1, proving it is sign-extended, not read as 255.
            QCOMPARE(a.smtpLogon, -1);
            QCOMPARE(a.logFile, std::string("/var/log/item.log"));
            if (kind == W) {
                QCOMPARE(a.findText, std::string("Welcome"));
                QCOMPARE(a.proxy, std::string(""));
                QCOMPARE(a.proxyBypass, std::string(""));
                QCOMPARE(a.ignoreCase, 0u);
            }
            if (kind == S) QCOMPARE(a.logon, 1);
        }
    }

    void readsTextsWithinTheirFields() {
        VigrelRecord rec = typedRecord(KIND_PORT);
        // Fills szName with no terminating zero; the expected name is exactly the field's size, so
        // reading stops at the field's end.
        std::memset(rec.szName, 'N', sizeof rec.szName); // no terminator
        registerVigrel(rec);
        QCOMPARE(fakeprobe::probe().added.front().second.name, std::string(sizeof rec.szName, 'N'));
    }

    void leavesOtherKindsAndUnboundModulesUnregistered() {
        // Kind 9 is outside the five modules: registration returns -1 and marks the record
        // unregistered.
        VigrelRecord bad = typedRecord(9);
        QCOMPARE(registerVigrel(bad), -1);
        QCOMPARE(bad.nPointIndex, -1);

        // Rebinding with POP3's Init failing leaves that module unbound while the others, such as
        // SMTP, still bind.
        fakeprobe::probe().initFails[KIND_POP3] = true;
        QVERIFY(fakeprobe::bind(&m_target));
        VigrelRecord pop3 = typedRecord(KIND_POP3);
        QCOMPARE(registerVigrel(pop3), kNotRegisteredUnbound);
        QVERIFY(!probeModuleBound(KIND_POP3));
        QVERIFY(probeModuleBound(KIND_SMTP));
        PointState st;
        QVERIFY(!readPointState(KIND_POP3, 0, &st));
        QVERIFY(fakeprobe::probe().added.empty());
        // Both failure codes have a message text for the user.
        QVERIFY(!addPointFailureText(kNotRegisteredUnbound).isEmpty());
        QVERIFY(!addPointFailureText(ADDPOINT_BAD_INTERVAL).isEmpty());
    }

    void commandsAndRemovalReachTheRecordsPoint() {
        VigrelRecord rec = typedRecord(KIND_SMTP);
        QCOMPARE(registerVigrel(rec), 0);
        // Slot 0 of the SMTP table, where the first registration lands; every command must reach
        // this point.
        const void* point = fakeprobe::probe().tables[KIND_SMTP][0];
        QCOMPARE(commandVigrel(rec, PointCommand::Stop), 0);
        QCOMPARE(commandVigrel(rec, PointCommand::CheckNow), 0);
        QCOMPARE(commandVigrel(rec, PointCommand::Start), 0);
        // Every command slot must hold exactly one call, made with the SMTP kind and this point.
        for (size_t c = 0; c < kPointCommandCount; ++c) {
            QCOMPARE(fakeprobe::probe().commands[c].size(), size_t{1});
            QCOMPARE(fakeprobe::probe().commands[c].front().first, int(KIND_SMTP));
            QCOMPARE(fakeprobe::probe().commands[c].front().second, point);
        }

        // Removing the point bumps the slot's generation by one, so the same slot reused later can
        // be told apart from the removed point.
        const uint32_t generation = slotGeneration(KIND_SMTP, 0);
        QCOMPARE(unregisterVigrel(rec), 0);
        QCOMPARE(slotGeneration(KIND_SMTP, 0), generation + 1);
        QCOMPARE(fakeprobe::probe().calls.back(), std::string("RemovePoint smtp 0"));
        // After removal the slot is free, so a second removal and any command on it both return
        // -1.
        QCOMPARE(unregisterVigrel(rec), -1); // the slot is free now
        QCOMPARE(commandVigrel(rec, PointCommand::Stop), -1);

        VigrelRecord unregistered = typedRecord(KIND_SMTP);
        // A record whose registration failed holds the error code as its index, and commands and
        // removal refuse it.
        unregistered.nPointIndex = ADDPOINT_BAD_INTERVAL;
        QCOMPARE(commandVigrel(unregistered, PointCommand::CheckNow), -1);
        QCOMPARE(unregisterVigrel(unregistered), -1);
    }
};

// No widgets are built here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(RegistrationTest)
#include "registration_test.moc"
