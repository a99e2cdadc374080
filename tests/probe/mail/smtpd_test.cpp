// smtpd_test.cpp - the SMTP check and the alert mail against aiosmtpd on loopback.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fixtures/smtpd_server.h"
#include "probe/checks.h"
#include "probe/mail/mail_test_util.h"

namespace {

// The account the AUTH LOGIN server accepts; any other user or password is refused by it.
constexpr const char* kUser = "mailer";
constexpr const char* kPassword = "s3cret";

// Two servers on port 25 of one random loopback address would clash, so the plain server runs
// on a free port and the one with AUTH LOGIN on port 25 (the alert mail's port).
class Smtpd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_plain = new testsupport::SmtpdServer;
        s_auth = new testsupport::SmtpdServer;
        s_ok = s_plain->start("127.0.0.1", 0);
        bool authOk = false;
        for (int attempt = 0; attempt < 3 && !authOk; ++attempt) {
            delete s_auth;
            s_auth = new testsupport::SmtpdServer;
            authOk = s_auth->start(testsupport::randomLoopback(), 25, kUser, kPassword);
        }
        s_ok = s_ok && authOk;
    }
    // Runs once after the suite; the pointers are nulled so nothing else can use the deleted
    // servers.
    static void TearDownTestSuite() {
        delete s_plain;
        delete s_auth;
        s_plain = s_auth = nullptr;
    }
    // Every test fails at once with both servers' logs when start-up failed, instead of running
    // against a missing server.
    void SetUp() override { ASSERT_TRUE(s_ok) << s_plain->log() << s_auth->log(); }

    // Shared by every test in the suite; the AUTH server's stored mails pile up across tests.
    static testsupport::SmtpdServer* s_plain;
    static testsupport::SmtpdServer* s_auth;
    static bool s_ok;
};

testsupport::SmtpdServer* Smtpd::s_plain = nullptr;
testsupport::SmtpdServer* Smtpd::s_auth = nullptr;
bool Smtpd::s_ok = false;

// Login data is ignored when logon is 0; a wrong user and a wrong password both give 58; asking
// for a login where the server offers none gives 56.
TEST_F(Smtpd, CheckResults) {
    const struct {
        const char* name;
        testsupport::SmtpdServer* server;
        int32_t logon;
        const char* user;
        const char* password;
        int result;
    } cases[] = {
        {"plain", s_plain, 0, nullptr, nullptr, 0},
        {"plain with login data but no login", s_auth, 0, kUser, "wrong", 0},
        {"login", s_auth, 1, kUser, kPassword, 0},
        {"wrong password", s_auth, 1, kUser, "wrong", 58},
        {"wrong user", s_auth, 1, "someone", kPassword, 58},
        {"login where none is offered", s_plain, 1, kUser, kPassword, 56},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sondel::PointArgs a = testsupport::checkArgs(c.server->address().c_str(), c.server->port(), 25);
        a.logon = c.logon;
        a.user = c.user;
        a.password = c.password;
        CSmtpPoint point(a);
        // Counted after the point is built, so only sockets that CheckSmtp opens and leaves open
        // would change it.
        const int before = testsupport::openDescriptorCount();
        EXPECT_EQ(sondel::CheckSmtp(point), c.result);
        EXPECT_EQ(testsupport::openDescriptorCount(), before);
    }
}

TEST_F(Smtpd, AlertMailArrivesWithItsHeaderAndBody) {
    const std::string to = "ops@example.org";
    // The lines "." and "..x" check that the dots are carried through unchanged, sent with SMTP's
    // dot rule and undone by the server.
    const char* body = " SMTP Query : mx \r\nserver is : 127.0.0.1, port is 25\r\n.\r\n..x\r\nend";
    // Mails are numbered from 1 on the server: n is raised before each lookup.
    int n = 0;
    for (int32_t logon : {0, 1}) {
        SCOPED_TRACE(logon);
        sondel::PointArgs a = testsupport::checkArgs("127.0.0.1", 25, 25);
        // The alert goes to the AUTH server on port 25, whatever host and port the point itself
        // checks.
        a.smtpServer = s_auth->address().c_str();
        a.sender = "probe@example.org";
        a.mailAccount = kUser;
        a.mailPassword = kPassword;
        a.smtpLogon = logon;
        CSmtpPoint point(a);
        ASSERT_EQ(sondel::sendAlertMail(point, "smtp vigrel administrator", to.c_str(), "mx error detect time: now",
                                        body),
                  0);
        ++n;
        EXPECT_EQ(s_auth->envelope(n), "probe@example.org\nops@example.org\n");
        // The Date header is masked because it changes between runs; the To header uses the
        // address as its own display name, and a CRLF is added after the body's last line.
        EXPECT_EQ(testsupport::maskDate(s_auth->content(n)),
                  "From: smtp vigrel administrator <probe@example.org>\r\n"
                  "To: ops@example.org <ops@example.org>\r\n"
                  "Subject: mx error detect time: now\r\n"
                  "Date: <date>\r\n"
                  "X-Mailer: CSMTPConnection v1.21\r\n"
                  "\r\n"
                  " SMTP Query : mx \r\nserver is : 127.0.0.1, port is 25\r\n.\r\n..x\r\nend\r\n");
    }
}

// Recipients are split on ';' with blanks trimmed and an empty trailing entry dropped. Any refused
// address makes the result -2, but the mail still reaches the accepted ones, and the To header
// lists every address, refused ones included.
TEST_F(Smtpd, AlertMailToSeveralRecipientsGoesToEveryAcceptedAddress) {
    const struct {
        const char* name;
        const char* to;
        int32_t result;
        const char* envelope; // what the server kept: sender, then the accepted recipients
        const char* toLine;
    } cases[] = {
        {"two", "a@example.org;b@example.org", 0, "probe@example.org\na@example.org\nb@example.org\n",
         "To: a@example.org <a@example.org>,b@example.org <b@example.org>\r\n"},
        {"two, the first refused", " refused@example.org ; b@example.org", -2, "probe@example.org\nb@example.org\n",
         "To: refused@example.org <refused@example.org>,b@example.org <b@example.org>\r\n"},
        {"three, the middle one refused", "a@example.org; refused.x@example.org;c@example.org;", -2,
         "probe@example.org\na@example.org\nc@example.org\n",
         "To: a@example.org <a@example.org>,refused.x@example.org <refused.x@example.org>,"
         "c@example.org <c@example.org>\r\n"},
    };
    // Starts from the server's current count, so the numbering holds whatever earlier tests
    // already delivered.
    int n = s_auth->mailCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sondel::PointArgs a = testsupport::checkArgs("127.0.0.1", 25, 25);
        a.smtpServer = s_auth->address().c_str();
        a.sender = "probe@example.org";
        CSmtpPoint point(a);
        EXPECT_EQ(sondel::sendAlertMail(point, "smtp vigrel administrator", c.to, "s", "b"), c.result);
        ++n;
        EXPECT_EQ(s_auth->envelope(n), c.envelope);
        const std::string mail = s_auth->content(n);
        EXPECT_NE(mail.find("\r\n" + std::string(c.toLine)), std::string::npos) << mail;
    }
    sondel::PointArgs a = testsupport::checkArgs("127.0.0.1", 25, 25);
    a.smtpServer = s_auth->address().c_str();
    a.sender = "probe@example.org";
    CSmtpPoint point(a);
    // With every recipient refused the result is still -2, and the server stores no mail.
    EXPECT_EQ(sondel::sendAlertMail(point, "smtp vigrel administrator", "refused@example.org;refused2@example.org",
                                    "s", "b"),
              -2);
    EXPECT_TRUE(s_auth->envelope(n + 1).empty()) << "no mail when every address is refused";
}

TEST_F(Smtpd, APop3CheckOfAnSmtpServerFails) {
    // The server greets with 220 and answers USER and PASS with 500: no reply begins "+OK".
    sondel::PointArgs a = testsupport::checkArgs(s_plain->address().c_str(), s_plain->port(), 110);
    a.user = "ann";
    a.password = "pw";
    CPop3Point point(a);
    sondel::CheckPop3(point);
    // 64 is the same code the scripted tests expect for a greeting that is not +OK.
    EXPECT_EQ(point.m_nResult, 64);
}

// A refused password with smtpLogon 1 gives -1, which the several-recipient cases never return.
TEST_F(Smtpd, AlertMailWithWrongPasswordHasNoDialogue) {
    sondel::PointArgs a = testsupport::checkArgs("127.0.0.1", 25, 25);
    a.smtpServer = s_auth->address().c_str();
    a.sender = "probe@example.org";
    a.mailAccount = kUser;
    a.mailPassword = "wrong";
    a.smtpLogon = 1;
    CSmtpPoint point(a);
    EXPECT_EQ(sondel::sendAlertMail(point, "smtp vigrel administrator", "ops@example.org", "s", "b"), -1);
}

} // namespace
