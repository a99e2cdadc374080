// app_test.cpp - the program end to end: the frame with the real engine shows live states, and the
// built program in its own folder keeps to the single-instance rule, never writes default.dat
// from a second instance or a failed load, and saves it when a signal ends it.
#include "console/config_record.h"
#include "console/config_store.h"
#include "console/kit/message_box.h"
#include "console/kit/tray_icon.h"
#include "console/main_frame.h"
#include "console/pellimor_view.h"
#include "console/probe_binding.h"
#include "console/record_text.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <functional>
#include <sys/stat.h>

using namespace pellimor;

namespace {

// Waits for cond, letting events run; false when it did not come within a generous bound.
bool eventually(const std::function<bool()>& cond) {
    for (int i = 0; i < 1500; ++i) {
        if (cond()) return true;
        QTest::qWait(20);
    }
    return cond();
}

VigrelRecord portItem(const char* name, uint16_t port, const QString& logFolder) {
    VigrelRecord r{};
    r.nKind = KIND_PORT;
    copyField(r.szName, name);
    copyField(r.szHost, "127.0.0.1");
    r.wPort = port;
    r.nInterval = 1;
    r.nMailInterval = 20;
    r.nRunInterval = 20;
    r.nPointIndex = 77; // whatever the last run left; registration sets it
    r.bLogFile = 1;
    copyField(r.szLogFile, QFile::encodeName(logFolder + "/" + name + ".log").constData());
    return r;
}

// A port on loopback that nothing listens on.
uint16_t closedPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    const uint16_t port = probe.serverPort();
    probe.close();
    return port;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

constexpr const char* kBoxOpenLine = "message box open:";
constexpr const char* kBoxClosedLine = "message box closed";

bool mapsEngine(const QProcess& p) {
    return readAll(QString("/proc/%1/maps").arg(p.processId())).contains("libsondel.so");
}

} // namespace

class AppTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_binDir = qEnvironmentVariable("PELLIMOR_BIN_DIR");
        QVERIFY(QFile::exists(m_binDir + "/Pellimor"));
        QVERIFY(QFile::exists(m_binDir + "/libsondel.so"));
        QVERIFY2(bindProbeModules(m_binDir.toStdString()), qPrintable(probeBindingError()));
    }

    void init() {
        m_appDir = m_dir.filePath(QString("app-%1").arg(m_run++));
        QVERIFY(QDir().mkpath(m_appDir + "/run"));
        QFile::setPermissions(m_appDir + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The program keeps default.dat beside itself: it runs as a copy in its own folder.
        for (const char* file : {"Pellimor", "libsondel.so"})
            QVERIFY(QFile::copy(m_binDir + "/" + file, m_appDir + "/" + file));
        QFile::setPermissions(m_appDir + "/Pellimor", QFile::permissions(m_binDir + "/Pellimor"));
        m_config = m_appDir + "/default.dat";
    }

    void cleanup() {
        for (QProcess* p : m_started) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
            delete p;
        }
        m_started.clear();
    }

    // The frame on the real engine: a port that listens shows "OK", a closed one "Error!".
    void rowsShowTheLiveStates() {
        QTcpServer listening;
        QVERIFY(listening.listen(QHostAddress::LocalHost, 0));
        const uint16_t refused = closedPort();
        QVERIFY(refused != 0);
        std::memset(&g_ConfigImage, 0, sizeof g_ConfigImage);
        g_ConfigImage.records[0] = portItem("open port", listening.serverPort(), m_dir.path());
        g_ConfigImage.records[1] = portItem("closed port", refused, m_dir.path());
        g_ConfigImage.nCount = 2;
        kit::setNextAnswer(kit::kIdOk);

        CMainFrame frame(std::make_unique<kit::FakeTrayIcon>(false));
        QVERIFY(frame.isCreated());
        frame.show();
        CPellimorView* view = frame.m_pListView;
        QVERIFY(view);
        QCOMPARE(view->topLevelItemCount(), 2);
        QCOMPARE(view->topLevelItem(0)->text(CPellimorView::kColumnName), QString("open port"));
        QCOMPARE(g_ConfigImage.records[0].nPointIndex >= 0, true);
        QVERIFY(eventually([&] { return view->topLevelItem(0)->text(CPellimorView::kColumnState) == "OK"; }));
        QVERIFY(
            eventually([&] { return view->topLevelItem(1)->text(CPellimorView::kColumnState) == "Error!"; }));
        for (uint32_t i = 0; i < g_ConfigImage.nCount; ++i)
            unregisterVigrel(g_ConfigImage.records[i]);
        kit::setNextAnswer(-1);
    }

    // First start in an empty folder creates default.dat; SIGTERM ends the run the normal way,
    // which saves the image.
    void firstStartCreatesTheFileAndSignalSaves() {
        QProcess* a = start();
        QVERIFY(eventually([&] { return mapsEngine(*a); }));
        QCOMPARE(QFileInfo(m_config).size(), qint64(kConfigImageSize));
        const ino_t created = inodeOf(m_config);
        QCOMPARE(::kill(static_cast<pid_t>(a->processId()), SIGTERM), 0);
        QVERIFY(a->waitForFinished(30000));
        QCOMPARE(a->exitStatus(), QProcess::NormalExit);
        QCOMPARE(a->exitCode(), 0);
        QVERIFY(inodeOf(m_config) != created); // written anew
        QCOMPARE(loadFile(), 0);
        QCOMPARE(g_ConfigImage.nCount, 0u);
    }

    void signalSavesWhatTheRunHolds_data() {
        QTest::addColumn<int>("signo");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void signalSavesWhatTheRunHolds() {
        QFETCH(int, signo);
        writeItems();
        QProcess* a = start();
        QVERIFY(eventually([&] { return mapsEngine(*a); }));
        QCOMPARE(::kill(static_cast<pid_t>(a->processId()), signo), 0);
        QVERIFY(a->waitForFinished(30000));
        QCOMPARE(a->exitStatus(), QProcess::NormalExit);
        QCOMPARE(loadFile(), 0);
        QCOMPARE(g_ConfigImage.nCount, 2u);
        QCOMPARE(fieldText(g_ConfigImage.records[1].szName), QString("closed port"));
        // the run registered both items and saved the slots it got
        QVERIFY(g_ConfigImage.records[0].nPointIndex != 77 && g_ConfigImage.records[0].nPointIndex >= 0);
        QVERIFY(g_ConfigImage.records[1].nPointIndex != 77 && g_ConfigImage.records[1].nPointIndex >= 0);
    }

    // Items that warn on failure open message boxes after their first checks. A signal while
    // one is shown closes it, the program ends and saves as usual, and no box opens after the
    // signal: the boxes still due in the batch are dropped.
    void signalWhileAWarningIsOpen() {
        constexpr int kWarning = 10;
        writeItems(true, kWarning);
        QProcess* a = start({}, true);
        QByteArray trace;
        const auto lines = [&](const char* what) {
            trace += a->readAllStandardError();
            return static_cast<int>(trace.count(what));
        };
        QVERIFY(eventually([&] { return lines(kBoxOpenLine) > 0; })); // the first box is shown
        const ino_t inode = inodeOf(m_config);
        QCOMPARE(a->state(), QProcess::Running);
        QCOMPARE(::kill(static_cast<pid_t>(a->processId()), SIGTERM), 0);
        QVERIFY(a->waitForFinished(30000));
        QCOMPARE(a->exitStatus(), QProcess::NormalExit);
        QCOMPARE(a->exitCode(), 0);
        QVERIFY(inodeOf(m_config) != inode);
        QCOMPARE(loadFile(), 0);
        QCOMPARE(g_ConfigImage.nCount, 1u + kWarning);
        const int opened = lines(kBoxOpenLine);
        QCOMPARE(lines(kBoxClosedLine), opened);
        QVERIFY2(opened < kWarning, trace.constData());
    }

    // A second start ends at once and writes nothing; one with "a='" runs beside the first and
    // saves at its end.
    void singleInstanceRuleAndItsBypass() {
        QProcess* first = start();
        QVERIFY(eventually([&] { return mapsEngine(*first); }));
        const QByteArray bytes = readAll(m_config);
        const ino_t inode = inodeOf(m_config);

        QProcess* second = start();
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(readAll(m_config), bytes);
        QCOMPARE(inodeOf(m_config), inode);
        QCOMPARE(first->state(), QProcess::Running);

        QProcess* further = start({"a='1'"});
        QVERIFY(eventually([&] { return mapsEngine(*further); }));
        QCOMPARE(further->state(), QProcess::Running);
        QCOMPARE(::kill(static_cast<pid_t>(further->processId()), SIGTERM), 0);
        QVERIFY(further->waitForFinished(30000));
        QCOMPARE(further->exitStatus(), QProcess::NormalExit);
        QVERIFY(inodeOf(m_config) != inode); // the further instance saved its copy

        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(::kill(static_cast<pid_t>(first->processId()), SIGTERM), 0);
        QVERIFY(first->waitForFinished(30000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    }

    // A file that holds no configuration: the message box, then the end; the file stays as it
    // was. A signal closes the box the way its OK would.
    void failedLoadWritesNothing_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("short") << QByteArray(100, 'x');
        QByteArray noise(static_cast<int>(kConfigImageSize), '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<char>((i * 7919 + 13) & 0xff);
        QTest::newRow("other key") << noise;
    }
    void failedLoadWritesNothing() {
        QFETCH(QByteArray, content);
        QFile f(m_config);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        const ino_t inode = inodeOf(m_config);

        QProcess* a = start();
        QVERIFY(eventually([&] { return QFile::exists(m_appDir + "/run/Pellimor.socket"); }));
        QVERIFY(!mapsEngine(*a));                // no window: the engine is never bound
        QCOMPARE(a->state(), QProcess::Running); // the box waits for its answer
        QCOMPARE(::kill(static_cast<pid_t>(a->processId()), SIGTERM), 0);
        QVERIFY(a->waitForFinished(30000));
        QCOMPARE(a->exitStatus(), QProcess::NormalExit);
        QCOMPARE(readAll(m_config), content);
        QCOMPARE(inodeOf(m_config), inode);
    }

private:
    // traceBoxes: the program tells on stderr when a message box opens and closes, and the
    // test reads its stderr.
    QProcess* start(const QStringList& args = {}, bool traceBoxes = false) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", m_appDir + "/run");
        if (traceBoxes) env.insert(kit::kTraceBoxesVariable, "1");
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(m_appDir);
        p->setProcessChannelMode(traceBoxes ? QProcess::ForwardedOutputChannel : QProcess::ForwardedErrorChannel);
        p->start(m_appDir + "/Pellimor", args);
        m_started.append(p);
        if (!p->waitForStarted()) qWarning("Pellimor did not start");
        return p;
    }

    int loadFile() {
        setConfigFolder(m_appDir.toStdString());
        const int rc = LoadConfigImage();
        setConfigFolder({});
        return rc;
    }

    // One item on a listening port, then closedItems on closed ports, which warn on failure
    // when warnOnFailure.
    void writeItems(bool warnOnFailure = false, int closedItems = 1) {
        setConfigFolder(m_appDir.toStdString());
        QVERIFY(LoadConfigImage() == 0); // creates the empty file
        std::memset(&g_ConfigImage, 0, sizeof g_ConfigImage);
        m_listening = std::make_unique<QTcpServer>();
        QVERIFY(m_listening->listen(QHostAddress::LocalHost, 0));
        g_ConfigImage.records[0] = portItem("open port", m_listening->serverPort(), m_appDir);
        for (int i = 1; i <= closedItems; ++i) {
            const QByteArray name = i == 1 ? QByteArray("closed port") : "closed port " + QByteArray::number(i);
            g_ConfigImage.records[i] = portItem(name.constData(), closedPort(), m_appDir);
            g_ConfigImage.records[i].bWarnMessage = warnOnFailure ? 1 : 0;
        }
        g_ConfigImage.nCount = 1 + static_cast<uint32_t>(closedItems);
        QVERIFY(SaveConfigImage() == 0);
        setConfigFolder({});
    }

    QTemporaryDir m_dir;
    QString m_binDir;
    QString m_appDir;
    QString m_config;
    int m_run = 0;
    QList<QProcess*> m_started;
    std::unique_ptr<QTcpServer> m_listening;
};

QTEST_MAIN(AppTest)
#include "app_test.moc"
