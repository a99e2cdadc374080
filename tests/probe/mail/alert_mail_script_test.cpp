// alert_mail_script_test.cpp - the alert mail on the wire, against scripted peers on port 25.
#include <gtest/gtest.h>

#include <memory>
#include <poll.h>
#include <unistd.h>
#include <string>

#include "peers/scripted_peer.h"
#include "probe/checks.h"
#include "probe/mail/mail_test_util.h"

using testsupport::Await;
using testsupport::PeerStep;
using testsupport::ScriptedPeer;
using testsupport::Then;

namespace {

// The name the client is expected to send in HELO or EHLO.
const std::string kHost = testsupport::localHostName();
const std::string kTo = "a@example.org; b@example.org";
constexpr const char* kSender = "probe@example.org";
constexpr const char* kSenderName = "pop3 vigrel administrator";
constexpr const char* kSubject = "box error detect time: Monday";
// Lines starting with "." get one more dot on the wire, so ".dot line" and "..two" appear as
// "..dot line" and "...two" in kMail.
constexpr const char* kBody = " POP3 Query : box \r\n.dot line\r\n..two\r\nend";

// greet replies without waiting for input, on waits for one line first, kData answers the message
// data with 250 and kQuit answers QUIT.
PeerStep greet(const char* reply) { return {Await::Nothing, {reply}}; }
PeerStep on(const char* reply) { return {Await::Line, {reply}}; }
const PeerStep kData{Await::Data, {"250 queued\r\n"}};
const PeerStep kQuit{Await::Line, {"221 bye\r\n"}};

// A peer on port 25 of some 127.0.0.x; tries a few addresses in case one is taken.
std::unique_ptr<ScriptedPeer> peerOnPort25(const std::vector<PeerStep>& script, std::string& addr) {
    // Up to five random loopback addresses are tried; nullptr after that makes the caller's
    // ASSERT_TRUE fail.
    for (int attempt = 0; attempt < 5; ++attempt) {
        addr = testsupport::randomLoopback();
        auto peer = std::make_unique<ScriptedPeer>(script, addr.c_str(), 25);
        if (peer->ok()) return peer;
    }
    return nullptr;
}

// One RCPT line for each address in kTo, in order.
const std::string kRcpts = "RCPT TO:<a@example.org>\r\nRCPT TO:<b@example.org>\r\n";
// The whole transaction from MAIL FROM to the final dot; the To header joins the recipients with
// ',' and writes each as "address <address>".
const std::string kMail = "MAIL FROM:<probe@example.org>\r\n" + kRcpts + "DATA\r\n"
                          "From: pop3 vigrel administrator <probe@example.org>\r\n"
                          "To: a@example.org <a@example.org>,b@example.org <b@example.org>\r\n"
                          "Subject: box error detect time: Monday\r\n"
                          "Date: <date>\r\n"
                          "X-Mailer: CSMTPConnection v1.21\r\n"
                          "\r\n"
                          " POP3 Query : box \r\n..dot line\r\n...two\r\nend\r\n.\r\n";

// Failures before MAIL FROM (greeting, login) give -1; a recipient refused, a closed connection or
// refused data give -2, and a single accepted recipient is still sent the mail; a closed
// connection leaves no QUIT in the transcript.
TEST(AlertMailScripted, ResultsAndTranscripts) {
    const struct {
        const char* name;
        int32_t smtpLogon;
        std::vector<PeerStep> script;
        int32_t result;
        std::string transcript;
    } cases[] = {
        {"plain, login data set but not asked for", 0,
         {greet("220 hi\r\n"), on("250 ok\r\n"), on("250 ok\r\n"), on("250 ok\r\n"), on("250 ok\r\n"),
          on("354 go\r\n"), kData, kQuit},
         0, "HELO " + kHost + "\r\n" + kMail + "QUIT\r\n"},
        {"with login", 1,
         {greet("220 hi\r\n"), on("250-mx\r\n250 8BITMIME\r\n"), on("334 VXNlcm5hbWU6\r\n"),
          on("334 UGFzc3dvcmQ6\r\n"), on("235 ok\r\n"), on("250 ok\r\n"), on("250 ok\r\n"), on("250 ok\r\n"),
          on("354 go\r\n"), kData, kQuit},
         0, "EHLO " + kHost + "\r\nAUTH LOGIN\r\nbWFpbGVy\r\ncHc=\r\n" + kMail + "QUIT\r\n"},
        {"554 greeting", 0, {greet("554 go away\r\n"), kQuit}, -1, "QUIT\r\n"},
        {"password refused", 1,
         {greet("220 hi\r\n"), on("250 mx\r\n"), on("334 VXNlcm5hbWU6\r\n"), on("334 UGFzc3dvcmQ6\r\n"),
          on("535 no\r\n"), kQuit},
         -1, "EHLO " + kHost + "\r\nAUTH LOGIN\r\nbWFpbGVy\r\ncHc=\r\nQUIT\r\n"},
        {"both recipients refused: no DATA", 0,
         {greet("220 hi\r\n"), on("250 ok\r\n"), on("250 ok\r\n"), on("550 unknown\r\n"), on("550 unknown\r\n"),
          kQuit},
         -2, "HELO " + kHost + "\r\nMAIL FROM:<probe@example.org>\r\n" + kRcpts + "QUIT\r\n"},
        {"first recipient refused: sent to the second, -2", 0,
         {greet("220 hi\r\n"), on("250 ok\r\n"), on("250 ok\r\n"), on("550 unknown\r\n"), on("250 ok\r\n"),
          on("354 go\r\n"), kData, kQuit},
         -2, "HELO " + kHost + "\r\n" + kMail + "QUIT\r\n"},
        {"second recipient refused: sent to the first, -2", 0,
         {greet("220 hi\r\n"), on("250 ok\r\n"), on("250 ok\r\n"), on("250 ok\r\n"), on("553 no relay\r\n"),
          on("354 go\r\n"), kData, kQuit},
         -2, "HELO " + kHost + "\r\n" + kMail + "QUIT\r\n"},
        {"connection closed at the second recipient: no DATA", 0,
         {greet("220 hi\r\n"), on("250 ok\r\n"), on("250 ok\r\n"), on("250 ok\r\n"), {Await::Line, {}, Then::Close}},
         -2, "HELO " + kHost + "\r\nMAIL FROM:<probe@example.org>\r\n" + kRcpts},
        {"data refused after its end", 0,
         {greet("220 hi\r\n"), on("250 ok\r\n"), on("250 ok\r\n"), on("250 ok\r\n"), on("250 ok\r\n"),
          on("354 go\r\n"), {Await::Data, {"554 spam\r\n"}}, kQuit},
         -2, "HELO " + kHost + "\r\n" + kMail + "QUIT\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string addr;
        auto peer = peerOnPort25(c.script, addr);
        ASSERT_TRUE(peer);
        // The point's own host is not used for the alert; only smtpServer decides where the mail
        // goes.
        sondel::PointArgs a = testsupport::checkArgs("127.0.0.1", 110, 110);
        a.smtpServer = addr.c_str();
        a.sender = kSender;
        a.mailAccount = "mailer";
        a.mailPassword = "pw";
        a.smtpLogon = c.smtpLogon;
        CPop3Point point(a);
        EXPECT_EQ(sondel::sendAlertMail(point, kSenderName, kTo.c_str(), kSubject, kBody), c.result);
        // The Date line differs per run and is masked before comparing.
        EXPECT_EQ(testsupport::maskDate(peer->finish()), c.transcript);
    }
}

TEST(AlertMailScripted, RecipientsAreSplitAtSemicolons) {
    const struct {
        const char* text;
        std::vector<std::string> addresses;
    } cases[] = {
        {"ops@example.org", {"ops@example.org"}},
        {"a@example.org;b@example.org", {"a@example.org", "b@example.org"}},
        {" a@example.org ;\tb@example.org\t; c@example.org ", {"a@example.org", "b@example.org", "c@example.org"}},
        {";;a@example.org;; ;", {"a@example.org"}},
        {"a b@example.org", {"a b@example.org"}},
        {" ; ", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(sondel::splitRecipients(c.text), c.addresses) << c.text;
}

// A recipient text with only separators gives -2 without connecting: the test listens on port 25
// itself and checks that no connection is waiting.
TEST(AlertMailScripted, ATextWithoutAddressAsksNoServer) {
    std::string addr;
    int listening = -1;
    for (int attempt = 0; attempt < 5 && listening < 0; ++attempt) {
        addr = testsupport::randomLoopback();
        uint16_t bound = 0;
        listening = testsupport::listenTcp(addr.c_str(), 25, 4, &bound);
    }
    ASSERT_GE(listening, 0);
    sondel::PointArgs a = testsupport::checkArgs("127.0.0.1", 110, 110);
    a.smtpServer = addr.c_str();
    CPop3Point point(a);
    EXPECT_EQ(sondel::sendAlertMail(point, kSenderName, " ; ;", kSubject, kBody), -2);
    // A zero timeout makes poll return 0 at once when no connection is pending.
    pollfd pending{listening, POLLIN, 0};
    EXPECT_EQ(::poll(&pending, 1, 0), 0) << "a connection came in";
    ::close(listening);
}

// A host that does not resolve and an empty server name both give -1.
TEST(AlertMailScripted, NoServerGivesMinusOne) {
    const std::string host = testsupport::unresolvableHost();
    sondel::PointArgs a = testsupport::checkArgs("127.0.0.1", 110, 110);
    a.smtpServer = host.c_str();
    CPop3Point unresolved(a);
    EXPECT_EQ(sondel::sendAlertMail(unresolved, kSenderName, "x@example.org", "s", "b"), -1);
    a.smtpServer = "";
    CPop3Point empty(a);
    EXPECT_EQ(sondel::sendAlertMail(empty, kSenderName, "x@example.org", "s", "b"), -1);
}

} // namespace
