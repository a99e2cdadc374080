// instance_test.cpp - the single-instance lock and its raise request, the bypass text, and the
// signals that end the program through the event loop.
#include "console/app/signal_quit.h"
#include "console/app/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace pellimor;

namespace {

// Sets an environment variable (a null value removes it) for its own lifetime.
class EnvironmentSetting {
public:
    EnvironmentSetting(const char* name, const QString& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        set(value.isNull() ? std::optional<QByteArray>() : QFile::encodeName(value));
    }
    ~EnvironmentSetting() { set(m_had ? std::optional<QByteArray>(m_old) : std::nullopt); }
    EnvironmentSetting(const EnvironmentSetting&) = delete;
    EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

private:
    void set(const std::optional<QByteArray>& value) {
        if (value) qputenv(m_name, *value);
        else qunsetenv(m_name);
    }
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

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

    // $XDG_RUNTIME_DIR serves only when it is the user's own 0700 folder; else the lock and the
    // server go into a folder of the user's own under $TMPDIR (or /tmp), made with mode 0700.
    void runtimeFolderOnlyWhenPrivate_data() {
        QTest::addColumn<QString>("runtime"); // how $XDG_RUNTIME_DIR is made
        QTest::addColumn<QString>("tmpdir");  // $TMPDIR: "test" for a fresh folder of the test's
        QTest::addColumn<bool>("usesRuntime");
        QTest::newRow("own, 0700") << "0700" << "test" << true;
        QTest::newRow("open to others") << "0755" << "test" << false;
        QTest::newRow("group may enter") << "0710" << "test" << false;
        QTest::newRow("a link to an own 0700 folder") << "link" << "test" << false;
        QTest::newRow("another user's") << "other" << "test" << false;
        QTest::newRow("a file") << "file" << "test" << false;
        QTest::newRow("missing") << "missing" << "test" << false;
        QTest::newRow("unset") << "unset" << "test" << false;
        QTest::newRow("unset, no TMPDIR") << "unset" << "unset" << false;
        QTest::newRow("unset, relative TMPDIR") << "unset" << "tmp" << false;
    }
    void runtimeFolderOnlyWhenPrivate() {
        QFETCH(QString, runtime);
        QFETCH(QString, tmpdir);
        QFETCH(bool, usesRuntime);
        if (runtime == "other" && ::geteuid() != 0) QSKIP("giving a folder to another user needs root");
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString xdg = work.filePath("xdg");
        const QString own = work.filePath("own");
        QVERIFY(QDir().mkdir(own));
        QCOMPARE(::chmod(QFile::encodeName(own).constData(), 0700), 0);
        if (runtime == "link") {
            QVERIFY(QFile::link(own, xdg));
        } else if (runtime == "file") {
            QFile f(xdg);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (runtime != "missing" && runtime != "unset") {
            QVERIFY(QDir().mkdir(xdg));
            const mode_t mode = runtime == "other" ? 0700 : static_cast<mode_t>(runtime.toUInt(nullptr, 8));
            QCOMPARE(::chmod(QFile::encodeName(xdg).constData(), mode), 0);
            if (runtime == "other") QCOMPARE(::chown(QFile::encodeName(xdg).constData(), 4244, 4244), 0);
        }
        const QString base = tmpdir == "test" ? work.filePath("tmp") : QString("/tmp");
        QVERIFY(tmpdir != "test" || QDir().mkdir(base));
        const QString fallback = base + QString("/inst-%1").arg(::geteuid());
        const QString folder = usesRuntime ? xdg : fallback;
        {
            EnvironmentSetting xdgSetting("XDG_RUNTIME_DIR", runtime == "unset" ? QString() : xdg);
            EnvironmentSetting tmpSetting("TMPDIR", tmpdir == "test"  ? base
                                                    : tmpdir == "tmp" ? QString("tmp")
                                                                      : QString());
            QCOMPARE(SingleInstance::lockPath("inst"), folder + "/inst.lock");
            QCOMPARE(SingleInstance::serverPath("inst"), folder + "/inst.socket");
            if (base != "/tmp") { // the real /tmp stays untouched
                SingleInstance holder("inst");
                QCOMPARE(holder.acquire(), SingleInstance::Lock::Taken);
                QVERIFY(holder.listen());
                QSignalSpy raised(&holder, &SingleInstance::raiseRequested);
                QVERIFY(SingleInstance::requestRaise("inst"));
                QVERIFY(raised.wait());
                struct stat st {};
                QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
                QVERIFY(S_ISDIR(st.st_mode));
                QCOMPARE(st.st_mode & 07777, mode_t(0700));
                QCOMPARE(::lstat(QFile::encodeName(folder + "/inst.lock").constData(), &st), 0);
                QVERIFY(S_ISREG(st.st_mode));
                QCOMPARE(st.st_mode & 07777, mode_t(0600));
                QCOMPARE(st.st_uid, ::geteuid());
                QCOMPARE(QDir(own).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
            }
        }
    }

    void onlyOneHolderAtATime() {
        auto first = std::make_unique<SingleInstance>("lock-one");
        QCOMPARE(first->acquire(), SingleInstance::Lock::Taken);
        SingleInstance second("lock-one");
        QCOMPARE(second.acquire(), SingleInstance::Lock::Held);
        SingleInstance other("lock-other");
        QCOMPARE(other.acquire(), SingleInstance::Lock::Taken);
        first.reset();
        QCOMPARE(second.acquire(), SingleInstance::Lock::Taken);
    }

    // A program started while the lock is held does not keep it after this process lets it go.
    void startedProgramsDoNotInheritTheLock() {
        auto holder = std::make_unique<SingleInstance>("lock-inherit");
        QCOMPARE(holder->acquire(), SingleInstance::Lock::Taken);
        QProcess child;
        child.start("sleep", {"30"});
        QVERIFY(child.waitForStarted());
        holder.reset();
        SingleInstance next("lock-inherit");
        QCOMPARE(next.acquire(), SingleInstance::Lock::Taken);
        child.kill();
        child.waitForFinished();
    }

    void raiseRequestReachesTheHolder() {
        SingleInstance holder("raise");
        QCOMPARE(holder.acquire(), SingleInstance::Lock::Taken);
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
        QCOMPARE(holder.acquire(), SingleInstance::Lock::Taken);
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
        QCOMPARE(holder.acquire(), SingleInstance::Lock::Taken);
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
