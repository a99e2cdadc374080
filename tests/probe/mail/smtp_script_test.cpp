// smtp_script_test.cpp - the SMTP client and check against scripted peers, byte for byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "peers/scripted_peer.h"
#include "probe/checks.h"
#include "probe/mail/mail_test_util.h"
#include "probe/mail/outgoing_mail.h"
#include "probe/mail/smtp_connection.h"
#include "support/net_util.h"

using testsupport::Await;
using testsupport::PeerStep;
using testsupport::ScriptedPeer;
using testsupport::Then;

namespace {

// The client announces the local host name in HELO and EHLO, so the expected transcripts are built
// from it.
const std::string kHost = testsupport::localHostName();

// Each string in pieces is a separate send from the peer, which lets a reply arrive split at any
// byte.
PeerStep greet(std::vector<std::string> pieces) { return {Await::Nothing, std::move(pieces)}; }
PeerStep on(std::vector<std::string> pieces) { return {Await::Line, std::move(pieces)}; }
const PeerStep kSilent{Await::Nothing, {}, Then::Silent};
const PeerStep kClose{Await::Nothing, {}, Then::Close};
// Answers the QUIT line; most cases end with it because the check sends QUIT even after a failed
// step.
const PeerStep kQuit{Await::Line, {"221 bye\r\n"}};

// logon 1 makes the check open with EHLO and AUTH LOGIN, and logon 0 with HELO, as the transcripts
// below show.
struct CheckCase {
    const char* name;
    int32_t logon;
    const char* user;
    const char* password;
    std::vector<PeerStep> script;
    int result;
    std::string transcript;
};

// base64 of "alice" and "s3cret".
const std::string kAuth = "EHLO " + kHost + "\r\nAUTH LOGIN\r\nYWxpY2U=\r\nczNjcmV0\r\n";

// Function-local static, so the table is built on first use, after kHost and kAuth already have
// their values.
const std::vector<CheckCase>& checkCases() {
    // Codes by step, as the table shows: 53 for a greeting that is refused, never completes
    // (silence, 999 bytes without CRLF) or is cut off; 55 for a refused HELO or EHLO; 56 when AUTH
    // LOGIN is refused; 57 when the user is refused; 58 when the password is refused. QUIT is sent
    // after every failure except when the peer has closed. A missing user and password become two
    // empty lines.
    static const std::vector<CheckCase> cases = {
        {"greeting in two pieces", 0, nullptr, nullptr,
         {greet({"22", "0 ready\r\n"}), on({"250 hello\r\n"}), kQuit}, 0, "HELO " + kHost + "\r\nQUIT\r\n"},
        {"multi-line greeting, garbage line first", 0, nullptr, nullptr,
         {greet({"hello there\r\n220-one\r\n", "220 two\r\n"}), on({"250 ok\r\n"}), kQuit}, 0,
         "HELO " + kHost + "\r\nQUIT\r\n"},
        {"greeting longer than the buffer", 0, nullptr, nullptr,
         {greet({"220-" + std::string(700, 'a') + "\r\n", "220-" + std::string(700, 'b') + "\r\n220 end\r\n"}),
          on({"250 ok\r\n"}), kQuit},
         0, "HELO " + kHost + "\r\nQUIT\r\n"},
        {"code of the last line counts", 0, nullptr, nullptr, {greet({"220-first\r\n554 no\r\n"}), kQuit}, 53,
         "QUIT\r\n"},
        {"421 greeting", 0, nullptr, nullptr, {greet({"421 busy\r\n"}), kQuit}, 53, "QUIT\r\n"},
        {"silent server", 0, nullptr, nullptr, {kSilent}, 53, "QUIT\r\n"},
        {"999 bytes without CRLF", 0, nullptr, nullptr, {greet({std::string(999, 'x')}), kSilent}, 53, "QUIT\r\n"},
        {"closes instead of greeting", 0, nullptr, nullptr, {kClose}, 53, ""},
        {"502 to HELO", 0, nullptr, nullptr, {greet({"220 hi\r\n"}), on({"502 no\r\n"}), kQuit}, 55,
         "HELO " + kHost + "\r\nQUIT\r\n"},
        {"login, EHLO reply in pieces", 1, "alice", "s3cret",
         {greet({"220 hi\r\n"}), on({"250-mx\r\n", "250-8BITMIME\r\n250-AUTH LOGIN\r\n", "250 HELP\r\n"}),
          on({"334 VXNlcm5hbWU6\r\n"}), on({"334 UGFzc3dvcmQ6\r\n"}), on({"235 ok\r\n"}), kQuit},
         0, kAuth + "QUIT\r\n"},
        {"login, 8BITMIME on the last line, 535 to the password", 1, "alice", "s3cret",
         {greet({"220 hi\r\n"}), on({"250-mx\r\n250 8BITMIME\r\n"}), on({"334 VXNlcm5hbWU6\r\n"}),
          on({"334 UGFzc3dvcmQ6\r\n"}), on({"535 5.7.8 bad\r\n"}), kQuit},
         58, kAuth + "QUIT\r\n"},
        {"login, account refused", 1, "alice", "s3cret",
         {greet({"220 hi\r\n"}), on({"250 mx\r\n"}), on({"334 VXNlcm5hbWU6\r\n"}), on({"535 no\r\n"}), kQuit}, 57,
         "EHLO " + kHost + "\r\nAUTH LOGIN\r\nYWxpY2U=\r\nQUIT\r\n"},
        {"login, no AUTH offered", 1, "alice", "s3cret",
         {greet({"220 hi\r\n"}), on({"250-mx\r\n250 SIZE 1000\r\n"}), on({"502 5.5.2 unknown\r\n"}), kQuit}, 56,
         "EHLO " + kHost + "\r\nAUTH LOGIN\r\nQUIT\r\n"},
        {"login with no account and password", 1, nullptr, nullptr,
         {greet({"220 hi\r\n"}), on({"250 mx\r\n"}), on({"334 VXNlcm5hbWU6\r\n"}), on({"334 UGFzc3dvcmQ6\r\n"}),
          on({"235 ok\r\n"}), kQuit},
         0, "EHLO " + kHost + "\r\nAUTH LOGIN\r\n\r\n\r\nQUIT\r\n"},
        {"EHLO refused", 1, "alice", "s3cret", {greet({"220 hi\r\n"}), on({"500 what\r\n"}), kQuit}, 55,
         "EHLO " + kHost + "\r\nQUIT\r\n"},
    };
    return cases;
}

// CheckSmtp both returns the result and stores it in m_nResult, and both are checked against the
// same code.
TEST(SmtpCheckScripted, CodesAndTranscripts) {
    for (const CheckCase& c : checkCases()) {
        SCOPED_TRACE(c.name);
        const int before = testsupport::openDescriptorCount();
        ScriptedPeer peer(c.script);
        ASSERT_TRUE(peer.ok());
        sondel::PointArgs a = testsupport::checkArgs("127.0.0.1", peer.port(), 25);
        a.logon = c.logon;
        a.user = c.user;
        a.password = c.password;
        {
            CSmtpPoint point(a);
            EXPECT_EQ(sondel::CheckSmtp(point), c.result);
            EXPECT_EQ(point.m_nResult, c.result);
        }
        EXPECT_EQ(peer.finish(), c.transcript);
        EXPECT_EQ(testsupport::openDescriptorCount(), before); // the check left no socket open
    }
}

// Unlike the POP3 check, an unresolvable host and a refused connection share one code, 52.
TEST(SmtpCheckScripted, NoHostAndNoListenerGive52) {
    const std::string host = testsupport::unresolvableHost();
    CSmtpPoint unresolved(testsupport::checkArgs(host.c_str(), 25, 25));
    EXPECT_EQ(sondel::CheckSmtp(unresolved), 52);
    CSmtpPoint refused(testsupport::checkArgs("127.0.0.1", testsupport::freePort(), 25));
    EXPECT_EQ(sondel::CheckSmtp(refused), 52);
}

// One reply wait on an open connection: its outcome, code, last reply and errno.
TEST(SmtpConnection, ReplyWaitOutcomes) {
    // On success the last reply is left empty and errno untouched. A wrong code keeps the reply
    // text without its final CRLF and sets kMailErrWrongCode. A time-out keeps the partial text as
    // received, CRLF included, with code 0 and kMailErrTimedOut.
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        bool ok;
        int code;
        std::string lastReply;
        int error;
    } cases[] = {
        {"expected code", {"220 hi\r\n"}, true, 220, "", 0},
        {"other code", {"250-a\r\n", "554 b\r\n"}, false, 554, "250-a\r\n554 b", sondel::kMailErrWrongCode},
        {"just the code", {"220\r\n"}, true, 220, "", 0},
        {"time-out keeps the text", {"220-half\r\n"}, false, 0, "220-half\r\n", sondel::kMailErrTimedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer({greet(c.pieces), kSilent});
        sondel::CSMTPConnection conn;
        // The socket is created and connected directly rather than through Connect, so only this
        // single greeting wait is exercised.
        ASSERT_TRUE(conn.m_Socket.Create());
        ASSERT_TRUE(conn.m_Socket.Connect("127.0.0.1", peer.port()));
        // Cleared first so the expected 0 shows that a successful wait leaves errno alone.
        errno = 0;
        EXPECT_EQ(conn.ExpectReply(220), c.ok);
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(conn.m_nLastCode, c.code);
        EXPECT_EQ(conn.GetLastReply(), c.lastReply);
        conn.m_Socket.Close();
        // The peer must have received nothing: waiting for a reply sends no bytes.
        EXPECT_EQ(peer.finish(), "");
    }
}

// A refused step's reply outlives the QUIT that ends the conversation, however QUIT goes.
TEST(SmtpConnection, FailedStepKeepsItsReplyAcrossQuit) {
    const struct {
        const char* name;
        PeerStep afterRefusal;
    } cases[] = {
        {"QUIT answered", kQuit},
        {"QUIT answered oddly", on({"500 what\r\n"})},
        {"closed after the refusal", kClose},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 554 answers HELO, so Connect stops at that step.
        ScriptedPeer peer({greet({"220 hi\r\n"}), on({"554 go away\r\n"}), c.afterRefusal});
        sondel::CSMTPConnection conn;
        // Connect sends QUIT after the refusal, yet the code, reply text and errno checked next
        // are still those of the refused HELO.
        EXPECT_EQ(conn.Connect("127.0.0.1", peer.port()), sondel::kSmtpHeloReply);
        EXPECT_EQ(conn.m_nLastCode, 554);
        EXPECT_EQ(conn.GetLastReply(), "554 go away");
        EXPECT_EQ(errno, sondel::kMailErrWrongCode);
        peer.finish();
    }
}

// Disconnect reports false when there is no connection to end.
TEST(SmtpConnection, DisconnectWithoutConnectionSendsNothing) {
    sondel::CSMTPConnection conn;
    EXPECT_FALSE(conn.Disconnect());
    const std::string host = testsupport::unresolvableHost();
    // Reset so the expected kMailErrNoHost can only come from the failed Connect.
    errno = 0;
    EXPECT_EQ(conn.Connect(host.c_str(), 25), sondel::kSmtpNoConnect);
    EXPECT_EQ(errno, sondel::kMailErrNoHost);
}

// Deliver stops at the first refused recipient: the third RCPT and DATA are never sent, and the
// transcript ends with the QUIT from Disconnect.
TEST(SmtpConnection, RefusedRecipientEndsDeliverBeforeData) {
    ScriptedPeer peer({greet({"220 hi\r\n"}), on({"250 ok\r\n"}), on({"250 sender ok\r\n"}),
                       on({"250 first ok\r\n"}), on({"550 no such user\r\n"}), kQuit});
    sondel::CSMTPConnection conn;
    ASSERT_EQ(conn.Connect("127.0.0.1", peer.port()), sondel::kSmtpOpen);
    sondel::COutgoingMail mail;
    mail.m_From = sondel::CMailbox("Sender", "from@example.org");
    mail.AddRecipient(sondel::CMailbox("One", "one@example.org"));
    mail.AddRecipient(sondel::CMailbox("", "two@example.org"));
    mail.AddRecipient(sondel::CMailbox("", "three@example.org"));
    mail.SetText("never sent");
    // The failure sets errno to kMailErrInvalid and keeps the 550 reply, stripped of its CRLF.
    EXPECT_FALSE(conn.Deliver(mail));
    EXPECT_EQ(errno, sondel::kMailErrInvalid);
    EXPECT_EQ(conn.m_nLastCode, 550);
    EXPECT_EQ(conn.GetLastReply(), "550 no such user");
    EXPECT_TRUE(conn.Disconnect());
    // Envelope addresses go out in angle brackets without their display names.
    EXPECT_EQ(peer.finish(), "HELO " + kHost + "\r\nMAIL FROM:<from@example.org>\r\nRCPT TO:<one@example.org>\r\n"
                             "RCPT TO:<two@example.org>\r\nQUIT\r\n");
}

} // namespace
