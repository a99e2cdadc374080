// alert_end_to_end_test.cpp - a failing point mails its alert through a real SMTP server, once per
// mail interval, and logs the outcome of each delivery.
#include <gtest/gtest.h>

#include <regex>

#include "fixtures/smtpd_server.h"
#include "platform/tick_clock.h"
#include "peers/scripted_peer.h"
#include "probe/mail/mail_test_util.h"
#include "support/net_util.h"
#include "support/probe_items.h"

using namespace std::chrono;
using namespace testsupport;

namespace {

// True when s ends with tail; a tail longer than s gives false before any compare is made.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TEST(AlertEndToEnd, OneMailPerIntervalWithTheAlertHeaderAndBody) {
    SmtpdServer smtpd;
    std::string addr;
    bool started = false;
    // Port 25 is fixed, so up to five random loopback addresses are tried in case one is already
    // in use.
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        addr = randomLoopback();
        started = smtpd.start(addr, 25);
    }
    ASSERT_TRUE(started) << smtpd.log();

    ASSERT_EQ(Query_AllInterface()->Init(), 0);
    TempDir dir;
    // A port that refuses connections, so every check of the point fails.
    ClosedPort refusing;
    uint16_t closed = refusing.port();
    Item it;
    it.name = "rdp";
    it.port = closed;
    // A check each second and a mail at most every two seconds, so several failures fall inside
    // each mail interval.
    it.checkSeconds = 1;
    it.mailTo = "ops@example.org";
    it.sender = "pellimor@example.org";
    it.smtpServer = addr;
    it.mailSeconds = 2;
    it.runSeconds = 3600; // one failed launch, at the first failure
    // The tick clock starts far from zero, so the first failure already finds a mail interval
    // behind it and mails at once.
    platform::setTickStart(100'000'000);
    it.logFile = dir.file("rdp.log");
    int32_t slot = it.addPort();
    ASSERT_GE(slot, 0);
    // Five log lines take about five one-second checks, and with a two-second mail interval that
    // span allows two or three mails.
    ASSERT_TRUE(eventually([&] { return logLines(it.logFile).size() >= 5; }, seconds(12)));
    Query_AllInterface()->RemovePoint(slot);

    auto lines = logLines(it.logFile);
    int mailed = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        bool mail = lines[i].find(" MAIL SEND OK;") != std::string::npos;
        mailed += mail;
        EXPECT_EQ(lines[i].find("MAIL SEND ERROR"), std::string::npos) << lines[i];
        if (i == 0) {
            // The first failure is both mailed and the one failed launch.
            EXPECT_TRUE(endsWith(lines[0], "; 31; ; MAIL SEND OK; EXECUTE ERROR;")) << lines[0];
        }
    }
    EXPECT_GE(mailed, 2);
    EXPECT_LE(mailed, 3) << "a mail at most every two seconds";
    // Mails are numbered from 1. Once mail number mailed has arrived, no further mail may exist,
    // so each OK line matches exactly one delivered message.
    ASSERT_TRUE(eventually([&] { return !smtpd.content(mailed).empty(); }, seconds(5)));
    EXPECT_TRUE(smtpd.content(mailed + 1).empty()) << "one mail per MAIL SEND OK";

    EXPECT_EQ(smtpd.envelope(1), "pellimor@example.org\nops@example.org\n");
    std::string mail = smtpd.content(1);
    std::smatch m;
    // The subject holds the detection time, so it is captured and checked by pattern, then reused
    // in the exact comparison below.
    ASSERT_TRUE(std::regex_search(mail, m, std::regex("\r\nSubject: ([^\r\n]*)\r\n"))) << mail;
    EXPECT_TRUE(std::regex_match(m[1].str(), std::regex("rdp error detect time: [A-Z][a-z]+day, .*  \\d\\d:\\d\\d:\\d\\d")))
        << m[1];
    std::string expected = "From: vigrel administrator <pellimor@example.org>\r\n"
                           "To: ops@example.org <ops@example.org>\r\n"
                           "Subject: " + m[1].str() + "\r\n"
                           "Date: <date>\r\n"
                           "X-Mailer: CSMTPConnection v1.21\r\n"
                           "\r\n"
                           "Query : rdp \r\nserver is : 127.0.0.1, port is " + std::to_string(closed) +
                           "\r\nerror code is : 31\r\n error message is : \r\n";
    // maskDate puts <date> in the Date header, so the whole message can be compared byte for byte.
    EXPECT_EQ(maskDate(mail), expected);
}

TEST(AlertEndToEnd, ARefusedRecipientIsLoggedAsAFailedDelivery) {
    // A greeting, replies to the hello and sender lines, a 550 for the recipient and 221 for the
    // quit.
    std::vector<PeerStep> script = {
        {Await::Nothing, {"220 mx ready\r\n"}},
        {Await::Line, {"250 mx\r\n"}},
        {Await::Line, {"250 sender ok\r\n"}},
        {Await::Line, {"550 no such user\r\n"}},
        {Await::Line, {"221 bye\r\n"}},
    };
    std::unique_ptr<ScriptedPeer> peer;
    std::string addr;
    for (int attempt = 0; attempt < 5 && !(peer && peer->ok()); ++attempt) {
        addr = randomLoopback();
        peer = std::make_unique<ScriptedPeer>(script, addr.c_str(), 25);
    }
    ASSERT_TRUE(peer && peer->ok());

    ASSERT_EQ(Query_AllInterface()->Init(), 0);
    TempDir dir;
    Item it;
    platform::setTickStart(100'000'000); // up for longer than the mail interval
    it.name = "ssh";
    ClosedPort refusing;
    it.port = refusing.port();
    // Hour-long check and mail intervals mean one check and one mail attempt during the test.
    it.checkSeconds = 3600;
    it.mailTo = "nobody@example.org";
    it.sender = "pellimor@example.org";
    it.smtpServer = addr;
    it.mailSeconds = 3600;
    it.logFile = dir.file("ssh.log");
    int32_t slot = it.addPort();
    ASSERT_TRUE(eventually([&] { return logLines(it.logFile).size() >= 1; }, seconds(10)));
    Query_AllInterface()->RemovePoint(slot);
    std::string line = logLines(it.logFile)[0];
    EXPECT_TRUE(endsWith(line, "; 31; ; MAIL SEND ERROR; EXECUTE ERROR;")) << line;
    // Joins the peer, which ends when the client closes, so the transcript is complete.
    std::string sent = peer->finish();
    EXPECT_NE(sent.find("RCPT TO:<nobody@example.org>\r\n"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("DATA"), std::string::npos) << "no DATA after a refused recipient";
    EXPECT_NE(sent.find("QUIT\r\n"), std::string::npos);
}
