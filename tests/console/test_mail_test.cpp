// test_mail_test.cpp - "Send Test Mail" on the Email page against real and refusing SMTP servers on loopback.
#include "pages_harness.h"

#include "console/pages/test_mail.h"
#include "fixtures/smtpd_server.h"
#include "peers/scripted_peer.h"

#include <QSignalSpy>
#include <QtTest>

using namespace pagestest;
using testsupport::Await;
using testsupport::PeerStep;
using testsupport::ScriptedPeer;
using testsupport::SmtpdServer;

namespace {

constexpr int kOutcomeWaitMs = 60000; // bound of one test mail's dialogue on loopback

struct MailForm {
    const char* server = "127.0.0.1";
    const char* sender = "probe@example.org";
    const char* recipients = "ops@example.org; oncall@example.org";
    bool logon = false;
    const char* account = "";
    const char* password = "";
};

// Fills the Email page as a user would and clicks "Send Test Mail"; returns the text shown.
QString sendFromPage(CMailDlg& page, const MailForm& form) {
    check(&page, 1015)->click();
    box(&page, 1020)->setText(form.server);
    box(&page, 1014)->setText(form.sender);
    box(&page, 1021)->setText(form.recipients);
    if (form.logon) {
        check(&page, 1019)->click();
        box(&page, 1016)->setText(form.account);
        box(&page, 1017)->setText(form.password);
    }
    QSignalSpy shown(&page, &CMailDlg::testMailShown);
    auto* button = find<QPushButton>(&page, 1018);
    if (!button->isEnabled()) return "button disabled";
    button->click();
    if (!page.testMailRunning() || button->isEnabled()) return "not running";
    if (!shown.wait(kOutcomeWaitMs)) return "no outcome";
    if (page.testMailRunning() || !button->isEnabled()) return "still running";
    return shown.front().front().toString();
}

} // namespace

class TestMailTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        answerMessages();
        newScratch(KIND_WEBSITE);
        std::strcpy(g_EditRecord.szName, "web1");
    }
    void cleanup() {
        kit::setNextAnswer(-1);
        setTestMailPortForTests(0);
    }

    // Without a login: HELO, one RCPT TO per address, the mail in the server's hands.
    void deliveredWithoutLogin() {
        SmtpdServer server;
        QVERIFY(server.start("127.0.0.1", 0));
        setTestMailPortForTests(server.port());
        CMailDlg page;
        page.initialUpdate();
        const QString text = sendFromPage(page, MailForm{});
        QCOMPARE(text, QString("The test mail was delivered to ops@example.org; oncall@example.org through 127.0.0.1."));
        QCOMPARE(kit::takeShownMessages(), QStringList{text});
        QCOMPARE(QString::fromStdString(server.envelope(1)),
                 QString("probe@example.org\nops@example.org\noncall@example.org\n"));
        const QString mail = QString::fromStdString(server.content(1));
        QVERIFY2(mail.contains("Subject: Pellimor test mail: web1"), qPrintable(mail));
        QVERIFY2(mail.contains("From: Web vigrel administrator <probe@example.org>"), qPrintable(mail));
        QVERIFY2(mail.contains("This is a test mail from Pellimor."), qPrintable(mail));
    }

    // With "My smtp server need logon": EHLO and AUTH LOGIN with the page's account; a server
    // that refuses the login has its step and reply told, and nothing is delivered.
    void loginAtARealServer_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("shown");
        QTest::newRow("accepted") << "s3cret" << "The test mail was delivered to ops@example.org through 127.0.0.1.";
        QTest::newRow("refused") << "wrong"
                                 << "The test mail was not delivered through 127.0.0.1: the account password of "
                                    "AUTH LOGIN failed.\n\nThe server's last reply: 535";
    }
    void loginAtARealServer() {
        QFETCH(QString, password);
        QFETCH(QString, shown);
        SmtpdServer server;
        QVERIFY(server.start("127.0.0.1", 0, "alerts", "s3cret"));
        setTestMailPortForTests(server.port());
        CMailDlg page;
        page.initialUpdate();
        const QByteArray typed = password.toLatin1();
        MailForm form;
        form.logon = true;
        form.account = "alerts";
        form.password = typed.constData();
        form.recipients = "ops@example.org";
        const QString text = sendFromPage(page, form);
        QVERIFY2(text.startsWith(shown), qPrintable(text));
        QCOMPARE(QString::fromStdString(server.envelope(1)),
                 password == "s3cret" ? QString("probe@example.org\nops@example.org\n") : QString());
    }

    // The test mail goes out with what the record keeps of each box, as the alerts do: the
    // recipients cut at 255 characters, the password at 67.
    void sentWithWhatTheRecordKeeps_data() {
        QTest::addColumn<QByteArray>("recipients");
        QTest::addColumn<QByteArray>("password");
        const QByteArray kept67(67, 'p');
        const QByteArray longList = "ops@example.org;" + QByteArray(240, ' ') + ";late@example.org";
        QTest::newRow("recipients over 255") << longList << kept67;
        QTest::newRow("password over 67") << QByteArray("ops@example.org") << kept67 + "xyz";
    }
    void sentWithWhatTheRecordKeeps() {
        QFETCH(QByteArray, recipients);
        QFETCH(QByteArray, password);
        SmtpdServer server;
        QVERIFY(server.start("127.0.0.1", 0, "alerts", std::string(67, 'p')));
        setTestMailPortForTests(server.port());
        CMailDlg page;
        page.initialUpdate();
        MailForm form;
        form.recipients = recipients.constData();
        form.logon = true;
        form.account = "alerts";
        form.password = password.constData();
        const QString text = sendFromPage(page, form);
        QVERIFY2(text.startsWith("The test mail was delivered to ops@example.org"), qPrintable(text));
        QCOMPARE(QString::fromStdString(server.envelope(1)), QString("probe@example.org\nops@example.org\n"));
        QCOMPARE(bytes(g_EditRecord.szMailTo), recipients.left(255));
        QCOMPARE(bytes(g_EditRecord.szMailPassword), password.left(67));
    }

    // Scripted refusals: at the greeting, at every recipient, and no server at all.
    void refusingServers_data() {
        QTest::addColumn<QList<QByteArray>>("replies"); // greeting, then one reply a line
        QTest::addColumn<QString>("shown");
        QTest::newRow("greeting") << QList<QByteArray>{"554 no service here\r\n", "221 bye\r\n"}
                                  << "The test mail was not delivered through 127.0.0.1: the server's greeting "
                                     "failed.\n\nThe server's last reply: 554 no service here";
        QTest::newRow("recipients")
            << QList<QByteArray>{"220 ready\r\n", "250 hello\r\n", "250 sender ok\r\n", "550 no such user\r\n",
                                 "550 no such user either\r\n", "221 bye\r\n"}
            << "The test mail was not delivered through 127.0.0.1: sending the mail (MAIL FROM, RCPT TO, DATA) "
               "failed.\n\nThe server's last reply: 550 no such user either";
        QTest::newRow("helo") << QList<QByteArray>{"220 ready\r\n", "502 not that\r\n", "221 bye\r\n"}
                              << "The test mail was not delivered through 127.0.0.1: HELO failed.\n\nThe "
                                 "server's last reply: 502 not that";
    }
    void refusingServers() {
        QFETCH(QList<QByteArray>, replies);
        QFETCH(QString, shown);
        std::vector<PeerStep> script;
        for (int i = 0; i < replies.size(); ++i)
            script.push_back({i == 0 ? Await::Nothing : Await::Line, {replies[i].toStdString()}});
        ScriptedPeer peer(script);
        QVERIFY(peer.ok());
        setTestMailPortForTests(peer.port());
        CMailDlg page;
        page.initialUpdate();
        QCOMPARE(sendFromPage(page, MailForm{}), shown);
        const std::string sent = peer.finish();
        QVERIFY2(sent.find("QUIT\r\n") != std::string::npos, sent.c_str());
        QVERIFY(sent.find("DATA") == std::string::npos);
    }

    void nothingToConnectTo() {
        testsupport::ClosedPort closed;
        setTestMailPortForTests(closed.port());
        CMailDlg page;
        page.initialUpdate();
        QCOMPARE(sendFromPage(page, MailForm{}),
                 QString("The test mail was not delivered through 127.0.0.1: connecting to the smtp server "
                         "failed.\n\nThe server sent no reply."));
    }

    // Settings that cannot make a mail are told without asking any server.
    void incompleteSettings() {
        MailForm noRecipient;
        noRecipient.recipients = " ; ";
        CMailDlg page;
        page.initialUpdate();
        QCOMPARE(sendFromPage(page, noRecipient),
                 QString("The test mail was not sent: \"Send Mail To\" holds no address."));
        TestMailSettings noServer;
        noServer.recipients = "ops@example.org";
        QCOMPARE(describeTestMailOutcome(noServer, sendTestMail(noServer)),
                 QString("The test mail was not sent: no smtp server is given."));
    }

    // The page may go while its test mail is on the way: the outcome then goes nowhere.
    void pageClosedMeanwhile() {
        // A server that greets and then waits for the client to give up.
        ScriptedPeer peer({{Await::Nothing, {"220 ready\r\n"}}, {Await::Line, {}, testsupport::Then::Silent}});
        QVERIFY(peer.ok());
        setTestMailPortForTests(peer.port());
        {
            CMailDlg page;
            page.initialUpdate();
            check(&page, 1015)->click();
            box(&page, 1020)->setText("127.0.0.1");
            box(&page, 1021)->setText("ops@example.org");
            find<QPushButton>(&page, 1018)->click();
            QVERIFY(page.testMailRunning());
        }
        peer.finish(); // the client timed out and closed
        QTRY_COMPARE_WITH_TIMEOUT(TestMailJob::liveJobs(), 0, kOutcomeWaitMs);
        QCoreApplication::sendPostedEvents();
        QVERIFY(kit::takeShownMessages().isEmpty());
    }
};

QTEST_MAIN(TestMailTest)
#include "test_mail_test.moc"
