// instance_test.cpp - the single-instance lock and its raise request, the bypass text, and the
// signals that end the program through the event loop.
#include "console/signal_quit.h"
#include "console/single_instance.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace pellimor;

class InstanceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    void bypassText_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("bypasses");
        QTest::newRow("none") << QStringList{"Pellimor"} << false;
        QTest::newRow("alone") << QStringList{"Pellimor", "a='"} << true;
        QTest::newRow("inside a word") << QStringList{"Pellimor", "--name=a='x'"} << true;
        QTest::newRow("across two words") << QStringList{"Pellimor", "a=", "'"} << false;
        QTest::newRow("split by the join") << QStringList{"Pellimor", "xa='", "y"} << true;
        QTest::newRow("double quote") << QStringList{"Pellimor", "a=\""} << false;
        QTest::newRow("capital") << QStringList{"Pellimor", "A='"} << false;
    }
    void bypassText() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, bypasses);
        QCOMPARE(bypassesSingleInstance(arguments), bypasses);
    }

    void pathsLiveInTheRuntimeFolderUnderTheProgramName() {
        QCOMPARE(SingleInstance::lockPath("Pellimor"), m_runtime.path() + "/Pellimor.lock");
        QCOMPARE(SingleInstance::serverPath("Pellimor"), m_runtime.path() + "/Pellimor.socket");
        QCOMPARE(programBaseName(), QString("instance_test"));
    }

    void onlyOneHolderAtATime() {
        auto first = std::make_unique<SingleInstance>("lock-one");
        QVERIFY(first->acquire());
        SingleInstance second("lock-one");
        QVERIFY(!second.acquire());
        SingleInstance other("lock-other");
        QVERIFY(other.acquire());
        first.reset();
        QVERIFY(second.acquire());
    }

    // A program started while the lock is held does not keep it after this process lets it go.
    void startedProgramsDoNotInheritTheLock() {
        auto holder = std::make_unique<SingleInstance>("lock-inherit");
        QVERIFY(holder->acquire());
        QProcess child;
        child.start("sleep", {"30"});
        QVERIFY(child.waitForStarted());
        holder.reset();
        SingleInstance next("lock-inherit");
        QVERIFY(next.acquire());
        child.kill();
        child.waitForFinished();
    }

    void raiseRequestReachesTheHolder() {
        SingleInstance holder("raise");
        QVERIFY(holder.acquire());
        QVERIFY(holder.listen());
        QSignalSpy raised(&holder, &SingleInstance::raiseRequested);
        QVERIFY(SingleInstance::requestRaise("raise"));
        QVERIFY(raised.wait());
        QCOMPARE(raised.count(), 1);
        QVERIFY(SingleInstance::requestRaise("raise"));
        QVERIFY(raised.wait());
        QCOMPARE(raised.count(), 2);
    }

    void otherTextIsNoRequest() {
        SingleInstance holder("garbage");
        QVERIFY(holder.acquire());
        QVERIFY(holder.listen());
        QSignalSpy raised(&holder, &SingleInstance::raiseRequested);
        QLocalSocket peer;
        peer.connectToServer(SingleInstance::serverPath("garbage"));
        QVERIFY(peer.waitForConnected());
        QSignalSpy gone(&peer, &QLocalSocket::disconnected);
        peer.write(QByteArray(200, 'x'));
        QVERIFY(gone.wait()); // the holder hangs up
        QCOMPARE(raised.count(), 0);
        QVERIFY(SingleInstance::requestRaise("garbage")); // still serving
        QVERIFY(raised.wait());
    }

    void noHolderNoAnswer() { QVERIFY(!SingleInstance::requestRaise("nobody-listens")); }

    // A socket left by a killed instance does not keep the next one from listening.
    void staleServerIsReplaced() {
        const QByteArray path = QFile::encodeName(SingleInstance::serverPath("stale"));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        QCOMPARE(::listen(fd, 1), 0);
        ::close(fd); // the file stays, nobody listens
        QVERIFY(QFile::exists(QString::fromLocal8Bit(path)));

        SingleInstance holder("stale");
        QVERIFY(holder.acquire());
        QVERIFY(holder.listen());
        QSignalSpy raised(&holder, &SingleInstance::raiseRequested);
        QVERIFY(SingleInstance::requestRaise("stale"));
        QVERIFY(raised.wait());
    }

    void signalsArriveThroughTheEventLoop_data() {
        QTest::addColumn<int>("signo");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void signalsArriveThroughTheEventLoop() {
        QFETCH(int, signo);
        SignalQuit quit;
        QVERIFY(quit.isArmed());
        QSignalSpy spy(&quit, &SignalQuit::signalled);
        QCOMPARE(::raise(signo), 0);
        QCOMPARE(spy.count(), 0); // not inside the handler
        QVERIFY(spy.wait());
        QCOMPARE(spy.takeFirst().at(0).toInt(), signo);
    }

    // A signal ignored when the program started (nohup) stays ignored.
    void inheritedIgnoreIsKept() {
        ::signal(SIGHUP, SIG_IGN);
        {
            SignalQuit quit;
            QSignalSpy spy(&quit, &SignalQuit::signalled);
            QCOMPARE(::raise(SIGHUP), 0);
            QCOMPARE(::raise(SIGTERM), 0);
            QVERIFY(spy.wait());
            QCOMPARE(spy.count(), 1);
            QCOMPARE(spy.takeFirst().at(0).toInt(), SIGTERM);
        }
        struct sigaction now {};
        QCOMPARE(::sigaction(SIGHUP, nullptr, &now), 0);
        QVERIFY(now.sa_handler == SIG_IGN);
        ::signal(SIGHUP, SIG_DFL);
    }

private:
    QTemporaryDir m_runtime;
};

QTEST_MAIN(InstanceTest)
#include "instance_test.moc"
