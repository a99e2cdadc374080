// pop3_script_test.cpp - the POP3 check against scripted peers: codes and the exact transcript.
#include <gtest/gtest.h>

#include <string>

#include "peers/scripted_peer.h"
#include "probe/checks.h"
#include "probe/mail/mail_test_util.h"
#include "probe/pop3/pop3_session.h"
#include "support/net_util.h"

using testsupport::Await;
using testsupport::PeerStep;
using testsupport::ScriptedPeer;
using testsupport::Then;

namespace {

// PeerStep wrapper for the server's opening line: Await::Nothing makes the peer send it without
// waiting for the client, while on() builds the Await::Line steps that answer each command the
// check sends.
PeerStep greet(const char* reply) { return {Await::Nothing, {reply}}; }
PeerStep on(const char* reply) { return {Await::Line, {reply}}; }
// Steps with no reply text that end the script instead: the peer closes before greeting, closes
// after reading a line, or reads a line and then stays silent.
const PeerStep kCloseAtOnce{Await::Nothing, {}, Then::Close};
const PeerStep kCloseOnLine{Await::Line, {}, Then::Close};
const PeerStep kSilentOnLine{Await::Line, {}, Then::Silent};

// What the check sends when it logs in as "ann" with "pw"; every case that gets past USER expects
// it at the start of the transcript.
const std::string kLogin = "USER ann\r\nPASS pw\r\n";

// The table shows the pattern: a greeting that does not start with exactly "+OK" (case and a
// leading blank matter) gives 64 and no bytes sent; a bad answer to USER gives 65 with only the
// USER line; a bad answer to PASS gives 66 with no QUIT after it; any answer to QUIT still gives
// 0.
TEST(Pop3CheckScripted, CodesAndTranscripts) {
    const struct {
        const char* name;
        std::vector<PeerStep> script;
        int result;
        std::string transcript;
    } cases[] = {
        {"all +OK", {greet("+OK hi\r\n"), on("+OK\r\n"), on("+OK\r\n"), on("+OK bye\r\n")}, 0, kLogin + "QUIT\r\n"},
        {"+OK without text", {greet("+OK\r\n"), on("+OK\r\n"), on("+OK\r\n"), on("+OK\r\n")}, 0, kLogin + "QUIT\r\n"},
        {"blank greeting", {greet("\r\n")}, 64, ""},
        {"lower-case +ok greeting", {greet("+ok hi\r\n")}, 64, ""},
        {"lower-case -err greeting", {greet("-err hi\r\n")}, 64, ""},
        {"OK without its sign", {greet("OK hi\r\n")}, 64, ""},
        {"an SMTP server on the port", {greet("220 mx ESMTP\r\n")}, 64, ""},
        {"a server that answers USER with 500", {greet("+OK\r\n"), on("500 unknown command\r\n")}, 65, "USER ann\r\n"},
        {"blank line to USER", {greet("+OK\r\n"), on("\r\n")}, 65, "USER ann\r\n"},
        {"a blank before +OK to PASS", {greet("+OK\r\n"), on("+OK\r\n"), on(" +OK\r\n")}, 66, kLogin},
        {"text other than +OK to PASS", {greet("+OK\r\n"), on("+OK\r\n"), on("* welcome\r\n")}, 66, kLogin},
        {"anything to QUIT still passes", {greet("+OK\r\n"), on("+OK\r\n"), on("+OK\r\n"), on("221 bye\r\n")}, 0,
         kLogin + "QUIT\r\n"},
        {"failed QUIT still passes", {greet("+OK\r\n"), on("+OK\r\n"), on("+OK\r\n"), on("-ERR no\r\n")}, 0,
         kLogin + "QUIT\r\n"},
        {"-ERR greeting", {greet("-ERR go away\r\n")}, 64, ""},
        {"-ERR to USER", {greet("+OK\r\n"), on("-ERR who\r\n")}, 65, "USER ann\r\n"},
        {"-ERR to PASS", {greet("+OK\r\n"), on("+OK\r\n"), on("-ERR [AUTH] failed\r\n")}, 66, kLogin},
        {"closes instead of greeting", {kCloseAtOnce}, 64, ""},
        {"closes instead of answering USER", {greet("+OK\r\n"), kCloseOnLine}, 65, "USER ann\r\n"},
        {"closes instead of answering PASS", {greet("+OK\r\n"), on("+OK\r\n"), kCloseOnLine}, 66, kLogin},
        {"silent after PASS", {greet("+OK\r\n"), on("+OK\r\n"), kSilentOnLine}, 66, kLogin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted before the peer exists, so the comparison below covers every socket opened
        // during the case, the check's as well as the peer's.
        const int before = testsupport::openDescriptorCount();
        ScriptedPeer peer(c.script);
        ASSERT_TRUE(peer.ok());
        // The user and password are set so the check goes through the full USER/PASS/QUIT
        // dialogue.
        sondel::PointArgs a = testsupport::checkArgs("127.0.0.1", peer.port(), 110);
        a.user = "ann";
        a.password = "pw";
        {
            // The block ends the point's lifetime before peer.finish(), so whatever the point owns
            // is released before the transcript is collected and the descriptors are counted.
            CPop3Point point(a);
            sondel::CheckPop3(point);
            EXPECT_EQ(point.m_nResult, c.result);
        }
        // finish() returns the bytes the peer received, compared exactly, CRLFs included.
        EXPECT_EQ(peer.finish(), c.transcript);
        EXPECT_EQ(testsupport::openDescriptorCount(), before); // the check left no socket open
    }
}

// The expected transcript shows that "no login" still runs the USER and PASS commands, only with
// empty arguments, and passes when every reply is +OK.
TEST(Pop3CheckScripted, WithoutUserAndPasswordSendsEmptyArguments) {
    // A user without a password counts as no login at all.
    for (const char* user : {static_cast<const char*>(nullptr), "ann"}) {
        // Four +OK replies: greeting, USER, PASS and QUIT.
        ScriptedPeer peer({greet("+OK\r\n"), on("+OK\r\n"), on("+OK\r\n"), on("+OK\r\n")});
        sondel::PointArgs a = testsupport::checkArgs("127.0.0.1", peer.port(), 110);
        // The password is never set here, so the null user and "ann" must both end in the same
        // empty USER and PASS lines.
        a.user = user;
        CPop3Point point(a);
        sondel::CheckPop3(point);
        EXPECT_EQ(point.m_nResult, 0);
        EXPECT_EQ(peer.finish(), "USER \r\nPASS \r\nQUIT\r\n");
    }
}

// An unresolvable host and a refused connection give different codes, 62 and 63.
TEST(Pop3CheckScripted, NoHostAndRefusedConnectionLeaveNoSocket) {
    const std::string host = testsupport::unresolvableHost();
    CPop3Point unresolved(testsupport::checkArgs(host.c_str(), 110, 110));
    CPop3Point refused(testsupport::checkArgs("127.0.0.1", testsupport::freePort(), 110));
    // Taken after both points are built, so only descriptors that CheckPop3 itself opens and fails
    // to close would change the count.
    const int withPoints = testsupport::openDescriptorCount();
    sondel::CheckPop3(unresolved);
    sondel::CheckPop3(refused);
    EXPECT_EQ(unresolved.m_nResult, 62);
    EXPECT_EQ(refused.m_nResult, 63);
    EXPECT_EQ(testsupport::openDescriptorCount(), withPoints);
}

// Each failed step sets its own error text and keeps the raw reply, CRLF included; a failed USER
// step also closes the socket, leaving m_hSocket at -1.
TEST(Pop3Session, ErrorTextsByStep) {
    ScriptedPeer peer({greet("+OK\r\n"), on("-ERR who\r\n")});
    sondel::CPop3Session session("127.0.0.1", peer.port(), "ann", "pw");
    EXPECT_EQ(session.m_strError, "OK");
    EXPECT_EQ(session.Login(), sondel::kPop3UserFailed);
    EXPECT_EQ(session.m_strError, "Bad user name");
    EXPECT_EQ(session.m_strReply, "-ERR who\r\n");
    EXPECT_EQ(session.m_hSocket, -1);
    // With the socket already gone, Quit still returns 1, while a later ReadReply fails at once
    // and resets the error text.
    EXPECT_EQ(session.Quit(), 1);
    EXPECT_EQ(session.ReadReply(sondel::Pop3Step::Quit), 0); // no socket left: fails at once
    EXPECT_EQ(session.m_strError, "Socket Error");
    peer.finish();

    // An SMTP-style 220 greeting is kept in m_strReply, and the error names the greeting step.
    ScriptedPeer other({greet("220 mx ESMTP\r\n")});
    sondel::CPop3Session smtp("127.0.0.1", other.port(), "ann", "pw");
    EXPECT_EQ(smtp.Login(), sondel::kPop3GreetingFailed);
    EXPECT_EQ(smtp.m_strError, "Server didn't connect");
    EXPECT_EQ(smtp.m_strReply, "220 mx ESMTP\r\n");
    other.finish();

    // A PASS answer that is neither +OK nor -ERR still counts as a failed PASS.
    ScriptedPeer passOther({greet("+OK\r\n"), on("+OK\r\n"), on("500 no\r\n")});
    sondel::CPop3Session pass("127.0.0.1", passOther.port(), "ann", "pw");
    EXPECT_EQ(pass.Login(), sondel::kPop3PassFailed);
    EXPECT_EQ(pass.m_strError, "Invalid username/password combination");
    passOther.finish();

    // A peer that closes before greeting fails the same step, but the error text is "Socket Error"
    // rather than "Server didn't connect", so the text tells a closed connection apart from a
    // wrong greeting; null user and password are accepted by the constructor.
    ScriptedPeer closing({kCloseAtOnce});
    sondel::CPop3Session closed("127.0.0.1", closing.port(), nullptr, nullptr);
    EXPECT_EQ(closed.Login(), sondel::kPop3GreetingFailed);
    EXPECT_EQ(closed.m_strError, "Socket Error");
}

} // namespace
