// pages_rules_test.cpp - each page's own rules: the URL rule, relabelling by port, the log path, Browse.
#include "pages_harness.h"

#include "console/kit/dialog_template.h"
#include "console/kit/file_dialog.h"
#include "console/pages/url_rule.h"

#include <QCoreApplication>
#include <QLabel>
#include <QtTest>

using namespace pagestest;

class PagesRulesTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        answerMessages();
        kit::takeFileRequests();
    }
    void cleanup() {
        kit::setNextAnswer(-1);
        kit::clearNextFile();
    }

    void urlRule_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("default") << "HTTP://" << "HTTP://";
        QTest::newRow("http") << "http://example.org/" << "http://example.org/";
        QTest::newRow("mixed case") << "hTtP://Example.org" << "hTtP://Example.org";
        QTest::newRow("https") << "https://host/" << "https://host/";
        QTest::newRow("HTTPS") << "HTTPS://host/" << "HTTPS://host/";
        QTest::newRow("https being typed") << "https:/" << "https:/";
        QTest::newRow("bare host") << "www.example.com" << "HTTP://www.example.com";
        QTest::newRow("ftp") << "ftp://host/" << "HTTP://ftp://host/";
        QTest::newRow("seven") << "abcdefg" << "HTTP://abcdefg";
        QTest::newRow("six") << "abcdef" << "abcdef";
        QTest::newRow("empty") << "" << "";
    }
    void urlRule() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(applyUrlRule(typed), kept);

        VigrelRecord& r = newScratch(KIND_WEBSITE);
        auto p = makePage(142);
        QLineEdit* url = box(p.get(), 1006);
        url->selectAll();
        url->insert(typed); // as a paste over the whole box
        QCOMPARE(url->text(), kept);
        QCOMPARE(QString::fromLatin1(r.szHost), kept);
    }

    // Typing behind the default keeps every key; the box's cursor stays where the user types.
    void urlTypedBehindDefault() {
        VigrelRecord& r = newScratch(KIND_WEBSITE);
        auto p = makePage(142);
        QLineEdit* url = box(p.get(), 1006);
        url->setCursorPosition(7);
        QTest::keyClicks(url, "example.org/x");
        QCOMPARE(url->text(), QString("HTTP://example.org/x"));
        QCOMPARE(bytes(r.szHost), QByteArray("HTTP://example.org/x"));
        url->clear();
        QTest::keyClicks(url, "www.example.org");
        QCOMPARE(url->text(), QString("HTTP://www.example.org"));
        QCOMPARE(bytes(r.szHost), QByteArray("HTTP://www.example.org"));
    }

    // While the interval box holds no number, the URL rule still reads the URL box as it
    // stands, and writes back only that box: newer text elsewhere stays.
    void urlRuleWithAnEmptyIntervalBox() {
        VigrelRecord& r = newScratch(KIND_WEBSITE);
        auto p = makePage(142);
        box(p.get(), 1010)->clear();
        box(p.get(), 1012)->setText("Welcome"); // bound after the interval box
        kit::takeShownMessages();
        box(p.get(), 1006)->setText("www.example.org");
        QCOMPARE(kit::takeShownMessages(), QStringList{kNotANumber});
        QCOMPARE(box(p.get(), 1006)->text(), QString("HTTP://www.example.org"));
        QCOMPARE(bytes(r.szHost), QByteArray("HTTP://www.example.org"));
        QCOMPARE(box(p.get(), 1012)->text(), QString("Welcome"));
        QCOMPARE(bytes(r.szFindText), QByteArray("Welcome"));
        QCOMPARE(box(p.get(), 1010)->text(), QString());
        QCOMPARE(r.nInterval, 10u);
    }

    // The TCP-port page names its first label by the port it was opened with.
    void relabelByPort_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("label");
        QTest::newRow("3389") << 3389 << "Terminal Services";
        QTest::newRow("23") << 23 << "Telnet";
        QTest::newRow("8080") << 8080 << "Name";
        QTest::newRow("0") << 0 << "Name";
    }
    void relabelByPort() {
        QFETCH(int, port);
        QFETCH(QString, label);
        VigrelRecord& r = newScratch(KIND_PORT);
        r.wPort = uint16_t(port);
        auto p = makePage(163);
        auto* first = qobject_cast<QLabel*>(p->controls().row(4));
        QVERIFY(first);
        QCOMPARE(first->text(), label);
        const kit::DialogUnits du(p->font());
        QCOMPARE(first->size(), du.toPixels(29, 8)); // the label keeps its size
        box(p.get(), 1016)->setText("23");
        QCOMPARE(first->text(), label);
    }

    // Ticking "Enable Log File" with an empty path proposes the program's folder and the name.
    void defaultLogPath() {
        VigrelRecord& r = newScratch(KIND_WEBSITE);
        std::strcpy(r.szName, "Web1");
        auto p = makePage(146);
        const QString folder = QCoreApplication::applicationDirPath();
        check(p.get(), 1015)->click();
        QCOMPARE(box(p.get(), 1012)->text(), folder + "/Web1.log");
        QCOMPARE(QString::fromLatin1(r.szLogFile), folder + "/Web1.log");
        QVERIFY(box(p.get(), 1012)->isEnabled() && p->control(1022)->isEnabled());
        QCOMPARE(r.bLogFile, 1u);

        std::strcpy(r.szName, "Renamed"); // a later name does not change the path
        check(p.get(), 1015)->click();
        QVERIFY(!box(p.get(), 1012)->isEnabled() && !p->control(1022)->isEnabled());
        QCOMPARE(r.bLogFile, 0u);
        check(p.get(), 1015)->click();
        QCOMPARE(QString::fromLatin1(r.szLogFile), folder + "/Web1.log");

        box(p.get(), 1012)->setText("/var/log/mine.log");
        check(p.get(), 1015)->click();
        check(p.get(), 1015)->click();
        QCOMPARE(bytes(r.szLogFile), QByteArray("/var/log/mine.log"));
    }

    void defaultLogPathWithoutNameAndLongName() {
        VigrelRecord& r = newScratch(KIND_PORT);
        auto p = makePage(146);
        const QString folder = QCoreApplication::applicationDirPath();
        check(p.get(), 1015)->click();
        QCOMPARE(QString::fromLatin1(r.szLogFile), folder + "/.log");

        newScratch(KIND_PORT);
        std::memset(r.szName, 'n', 255);
        auto q = makePage(146);
        check(q.get(), 1015)->click();
        const QString whole = folder + "/" + QString(255, 'n') + ".log";
        QCOMPARE(box(q.get(), 1012)->text(), whole); // built whole, cut only when stored
        QCOMPARE(QString::fromLatin1(r.szLogFile), whole.left(259));
    }

    // A record with the log switch set opens with the path box and Browse enabled.
    void logPageFromARecord() {
        VigrelRecord& r = newScratch(KIND_FTP);
        r.bLogFile = 1;
        std::strcpy(r.szLogFile, "/srv/ftp1.log");
        auto p = makePage(146);
        QVERIFY(check(p.get(), 1015)->isChecked());
        QVERIFY(box(p.get(), 1012)->isEnabled() && p->control(1022)->isEnabled());
        QCOMPARE(box(p.get(), 1012)->text(), QString("/srv/ftp1.log"));
    }

    // Browse on the Action page: an open dialog for EXE and BAT files.
    void browseProgram() {
        VigrelRecord& r = newScratch(KIND_WEBSITE);
        auto p = makePage(144);
        check(p.get(), 1009)->click();
        kit::setNextFile("/opt/tools/restart.bat");
        find<QPushButton>(p.get(), 1022)->click();
        QCOMPARE(box(p.get(), 1013)->text(), QString("/opt/tools/restart.bat"));
        QCOMPARE(bytes(r.szRunTarget), QByteArray("/opt/tools/restart.bat"));
        const QList<kit::FileDialogRequest> requests = kit::takeFileRequests();
        QCOMPARE(requests.size(), 1);
        const kit::FileDialogRequest& q = requests.front();
        QVERIFY(!q.save);
        QCOMPARE(q.defaultSuffix, QString("BAT"));
        QCOMPARE(q.initialName, QString("*.BAT"));
        QCOMPARE(q.filters.size(), 2);
        QCOMPARE(q.filters[0].label, QString("EXE File (*.EXE)"));
        QCOMPARE(q.filters[0].pattern, QString("*.EXE"));
        QCOMPARE(q.filters[1].label, QString("BAT File (*.BAT)"));
        QCOMPARE(q.filters[1].pattern, QString("*.BAT"));

        kit::setNextFile(QString()); // Cancel
        find<QPushButton>(p.get(), 1022)->click();
        QCOMPARE(bytes(r.szRunTarget), QByteArray("/opt/tools/restart.bat"));

        box(p.get(), 1013)->setText("http://intranet/restart?code=ERRO;");
        QCOMPARE(bytes(r.szRunTarget), QByteArray("http://intranet/restart?code=ERRO;"));
    }

    // Browse writes back only the path: a number box the user is still typing in keeps its text.
    void browseKeepsNewerText() {
        VigrelRecord& r = newScratch(KIND_WEBSITE);
        auto p = makePage(144);
        check(p.get(), 1009)->click();
        box(p.get(), 1007)->setText("");
        kit::takeShownMessages();
        kit::setNextFile("/opt/tools/a.bat");
        find<QPushButton>(p.get(), 1022)->click();
        QCOMPARE(box(p.get(), 1007)->text(), QString());
        QCOMPARE(r.nRunInterval, 20u);
        QCOMPARE(bytes(r.szRunTarget), QByteArray("/opt/tools/a.bat"));
    }

    // Browse on the Log page: a save dialog proposing pellimor.Log.
    void browseLog() {
        VigrelRecord& r = newScratch(KIND_WEBSITE);
        r.bLogFile = 1;
        auto p = makePage(146);
        kit::setNextFile("/var/log/web.Log");
        find<QPushButton>(p.get(), 1022)->click();
        QCOMPARE(box(p.get(), 1012)->text(), QString("/var/log/web.Log"));
        QCOMPARE(bytes(r.szLogFile), QByteArray("/var/log/web.Log"));
        const QList<kit::FileDialogRequest> requests = kit::takeFileRequests();
        QCOMPARE(requests.size(), 1);
        const kit::FileDialogRequest& q = requests.front();
        QVERIFY(q.save);
        QVERIFY(q.overwritePrompt);
        QVERIFY(!q.parent);
        QCOMPARE(q.initialName, QString("pellimor.Log"));
        QCOMPARE(q.defaultSuffix, QString("Log"));
        QCOMPARE(q.filters.size(), 1);
        QCOMPARE(q.filters[0].label, QString("pellimor (*.Log)"));
        QCOMPARE(q.filters[0].pattern, QString("*.Log"));
    }

    // A chosen path is kept as its bytes, whatever characters it holds.
    void browsedPathKeepsItsBytes() {
        VigrelRecord& r = newScratch(KIND_WEBSITE);
        r.bLogFile = 1;
        auto p = makePage(146);
        kit::setNextFile(QString::fromUtf8("/var/log/caf\u00e9.Log"));
        find<QPushButton>(p.get(), 1022)->click();
        QCOMPARE(bytes(r.szLogFile), QByteArray("/var/log/caf\xc3\xa9.Log"));
    }
};

QTEST_MAIN(PagesRulesTest)
#include "pages_rules_test.moc"
