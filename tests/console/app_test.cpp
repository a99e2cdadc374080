// app_test.cpp - the program end to end: the frame with the real engine shows live states, and the
// built program in its own folder keeps to the single-instance rule, never writes default.dat
// from a second instance or a failed load, and saves it when a signal ends it.
#include "console/app/single_instance.h"
#include "console/binding/probe_binding.h"
#include "console/frame/about_dlg.h"
#include "console/frame/main_frame.h"
#include "console/kit/message_box.h"
#include "console/kit/tray_icon.h"
#include "console/store/config_record.h"
#include "console/store/config_store.h"
#include "console/store/record_text.h"
#include "console/view/pellimor_view.h"
#include "tests/console/x_display.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Throwaway users for the starts as another user than the test's.
constexpr uid_t kUser = 4243;  // runs the program
constexpr uid_t kOther = 4244; // another local user

// A folder with its owner and mode set as given (the mode set after mkdir, past the umask).
bool makeFolder(const QString& path, uid_t owner, mode_t mode) {
    const QByteArray p = QFile::encodeName(path);
    return ::mkdir(p.constData(), 0700) == 0 && ::chown(p.constData(), owner, owner) == 0 &&
           ::chmod(p.constData(), mode) == 0;
}

// A symbolic link of owner's at path, to target.
bool plantLink(const QString& target, const QString& path, uid_t owner) {
    const QByteArray p = QFile::encodeName(path);
    return ::symlink(QFile::encodeName(target).constData(), p.constData()) == 0 &&
           ::lchown(p.constData(), owner, owner) == 0;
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

    void unsavableRunIsReported_data() {
        QTest::addColumn<bool>("bySignal");
        QTest::newRow("ended by a signal, no box") << true;
        QTest::newRow("closed through the window manager, a box") << false;
    }
    // A run whose save fails at its end says why on stderr, and in a box unless a signal ended
    // it, and ends with its usual exit code. It runs as a throwaway user whose file and folder
    // become unwritable after the load.
    void unsavableRunIsReported() {
        QFETCH(bool, bySignal);
        constexpr unsigned kSaver = 4242;
        if (::geteuid() != 0)
            QSKIP("the program runs under a throwaway uid that loses its write rights; needs root");
        std::unique_ptr<testsupport::XDisplay> x;
        if (!bySignal) {
            const QString missing = testsupport::XDisplay::missingTool();
            if (!missing.isEmpty())
                QSKIP(
                    qPrintable(missing + " is not installed (Debian packages xvfb openbox xdotool wmctrl)"));
            x = std::make_unique<testsupport::XDisplay>();
            QVERIFY2(x->start(), qPrintable(x->error()));
        }
        QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
        for (const QString& folder : {m_appDir, m_appDir + "/run"})
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), kSaver, kSaver), 0);

        auto* a = new QProcess;
        m_started.append(a);
        QProcessEnvironment env = x ? x->environment() : QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", x ? "xcb" : "offscreen");
        env.insert("XDG_RUNTIME_DIR", m_appDir + "/run");
        env.insert("HOME", m_appDir);
        a->setProcessEnvironment(env);
        a->setWorkingDirectory(m_appDir);
        const QString id = QString::number(kSaver);
        a->start("setpriv", {"--reuid=" + id, "--regid=" + id, "--clear-groups", m_appDir + "/Pellimor"});
        QVERIFY(a->waitForStarted());
        QByteArray err;
        auto ended = [&] {
            err += a->readAllStandardError();
            return a->state() == QProcess::NotRunning;
        };
        QVERIFY(eventually([&] { return mapsEngine(*a) || ended(); }));
        QString frame;
        if (x)
            QVERIFY(
                eventually([&] { return !(frame = x->visibleWindow("^Quorrane$")).isEmpty() || ended(); }));
        QVERIFY2(!ended(), err.constData());
        const QByteArray saved = readAll(m_config);
        QCOMPARE(saved.size(), qsizetype(kConfigImageSize));
        QCOMPARE(::chmod(QFile::encodeName(m_config).constData(), 0400), 0);
        QCOMPARE(::chmod(QFile::encodeName(m_appDir).constData(), 0555), 0);

        if (x)
            QVERIFY(x->closeWindow(frame));
        else
            QCOMPARE(::kill(static_cast<pid_t>(a->processId()), SIGTERM), 0);
        const QByteArray reason = "Pellimor: The configuration could not be saved: Cannot open " +
                                  QFile::encodeName(QFileInfo(m_config).canonicalFilePath()) + ": " +
                                  std::strerror(EACCES);
        QVERIFY(eventually([&] { return ended() || err.contains(reason); }));
        QVERIFY2(err.contains(reason), err.constData());
        if (x) {
            QString box;
            QVERIFY(eventually([&] { return !(box = x->visibleWindow("^Pellimor$")).isEmpty() || ended(); }));
            QVERIFY2(!box.isEmpty(), "no box told of the failed save");
            QVERIFY(x->closeWindow(box));
        }
        QVERIFY(eventually(ended));
        QCOMPARE(a->exitStatus(), QProcess::NormalExit);
        QCOMPARE(a->exitCode(), 0);
        QCOMPARE(readAll(m_config), saved);
    }

    // The program run as a user of its own (the test runs as root) takes its lock only in a
    // folder of that user's with mode 0700 and only from a regular file of that user's, opened
    // without following a link. Else it names the path, waits in its message box and ends with
    // exit code 1: it neither runs unguarded nor ends silently nor creates a file through a link.
    // A start with "a='" needs no lock: it says why it has none and runs.
    void lockIsTheUsersOwn_data() {
        QTest::addColumn<QString>("runtime");   // $XDG_RUNTIME_DIR: "own" 0700, "open" 0755, "other" user's
        QTest::addColumn<QString>("tmpFolder"); // <TMPDIR>/Pellimor-<uid> before the start
        QTest::addColumn<QString>("lock");      // at the lock path before the start
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("outcome"); // "locks", "refuses" or "runs unguarded"
        QTest::addColumn<QString>("path");    // the lock taken, or the path refused (in the app folder)
        const QString inRuntime = "xdg/Pellimor.lock";
        const QString privateFolder = QString("tmp/Pellimor-%1").arg(kUser);
        const QString inPrivate = privateFolder + "/Pellimor.lock";
        const QStringList none;
        QTest::newRow("own runtime folder") << "own" << "" << "" << none << "locks" << inRuntime;
        QTest::newRow("link at the lock") << "own" << "" << "link" << none << "refuses" << inRuntime;
        QTest::newRow("folder at the lock") << "own" << "" << "folder" << none << "refuses" << inRuntime;
        QTest::newRow("pipe at the lock") << "own" << "" << "pipe" << none << "refuses" << inRuntime;
        QTest::newRow("another user's lock, held") << "own" << "" << "held" << none << "refuses" << inRuntime;
        QTest::newRow("link at the lock, a='") << "own" << "" << "link" << QStringList{"a='"} << "runs unguarded"
                                               << inRuntime;
        QTest::newRow("runtime folder of another user") << "other" << "" << "" << none << "locks" << inPrivate;
        QTest::newRow("runtime folder open to others") << "open" << "" << "" << none << "locks" << inPrivate;
        QTest::newRow("private folder of another user") << "other" << "other" << "" << none << "refuses"
                                                        << privateFolder;
        QTest::newRow("private folder open to all") << "other" << "open" << "" << none << "refuses" << privateFolder;
        QTest::newRow("private folder is a link") << "other" << "link" << "" << none << "refuses" << privateFolder;
    }
    void lockIsTheUsersOwn() {
        QFETCH(QString, runtime);
        QFETCH(QString, tmpFolder);
        QFETCH(QString, lock);
        QFETCH(QStringList, args);
        QFETCH(QString, outcome);
        QFETCH(QString, path);
        if (::geteuid() != 0) QSKIP("runs the program as other users, which needs root");
        const QByteArray dir = QFile::encodeName(m_dir.path()), app = QFile::encodeName(m_appDir);
        QCOMPARE(::chmod(dir.constData(), 0711), 0);
        QCOMPARE(::chown(app.constData(), kUser, kUser), 0);
        const QString xdg = m_appDir + "/xdg";
        const QString tmp = m_appDir + "/tmp";
        const QString nologin = m_appDir + "/nologin"; // a file the program could create
        const QString lockPath = xdg + "/Pellimor.lock";
        QVERIFY(makeFolder(xdg, runtime == "other" ? kOther : kUser, runtime == "open" ? 0755 : 0700));
        QVERIFY(makeFolder(tmp, 0, 01777));
        const QString fallback = tmp + QString("/Pellimor-%1").arg(kUser);
        if (tmpFolder == "other") QVERIFY(makeFolder(fallback, kOther, 0700));
        if (tmpFolder == "open") QVERIFY(makeFolder(fallback, kUser, 0777));
        if (tmpFolder == "link") {
            QVERIFY(makeFolder(m_appDir + "/elsewhere", kUser, 0700));
            QVERIFY(plantLink(m_appDir + "/elsewhere", fallback, kUser));
        }
        if (lock == "link") QVERIFY(plantLink(nologin, lockPath, kOther));
        if (lock == "folder") QVERIFY(makeFolder(lockPath, kUser, 0700));
        if (lock == "pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(lockPath).constData(), 0600), 0);
            QCOMPARE(::chown(QFile::encodeName(lockPath).constData(), kUser, kUser), 0);
        }
        int held = -1;
        if (lock == "held") {
            held = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            QVERIFY(held >= 0);
            QCOMPARE(::fchown(held, kOther, kOther), 0);
            QCOMPARE(::fchmod(held, 0666), 0);
            QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        }
        const auto releaseHeld = qScopeGuard([&] {
            if (held >= 0) ::close(held);
        });

        QProcess* a = startAs(kUser, xdg, tmp, args);
        QByteArray err;
        QVERIFY(eventually([&] {
            err += a->readAllStandardError();
            return mapsEngine(*a) || err.contains("No safe single-instance lock") || a->state() != QProcess::Running;
        }));
        const bool named = err.contains(QFile::encodeName(m_appDir + "/" + path + " "));
        if (outcome == "refuses") {
            QVERIFY2(named, err.constData());
            QCOMPARE(a->state(), QProcess::Running); // its box waits for an answer
            QVERIFY(!mapsEngine(*a));
        } else {
            QVERIFY(eventually([&] { return mapsEngine(*a) || a->state() != QProcess::Running; }));
            QCOMPARE(a->state(), QProcess::Running);
            QVERIFY2(named == (outcome == "runs unguarded"), err.constData());
        }
        if (outcome == "locks") {
            const QString taken = m_appDir + "/" + path;
            const QString folder = QFileInfo(taken).path();
            struct stat st {};
            QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
            QVERIFY(S_ISDIR(st.st_mode) && st.st_uid == kUser && (st.st_mode & 07777) == 0700);
            QCOMPARE(::lstat(QFile::encodeName(taken).constData(), &st), 0);
            QVERIFY(S_ISREG(st.st_mode) && st.st_uid == kUser);
            QVERIFY(QFileInfo(folder + "/Pellimor.socket").exists());
            if (folder != xdg) QVERIFY(!QFileInfo::exists(lockPath));
        }
        QCOMPARE(::kill(static_cast<pid_t>(a->processId()), SIGTERM), 0);
        QVERIFY(a->waitForFinished(30000));
        QCOMPARE(a->exitStatus(), QProcess::NormalExit);
        QCOMPARE(a->exitCode(), outcome == "refuses" ? 1 : 0);
        QCOMPARE(QFile::exists(m_config), outcome != "refuses");
        QVERIFY(!QFile::exists(nologin));
    }

    // A second start while a modal dialog is open over the frame (hidden to the tray or shown,
    // with another window in front): the frame comes back, the dialog stays open and is the
    // active window.
    void raiseKeepsAnOpenDialogInFront_data() {
        QTest::addColumn<bool>("hiddenToTray");
        QTest::newRow("hidden to the tray") << true;
        QTest::newRow("behind another window") << false;
    }
    void raiseKeepsAnOpenDialogInFront() {
        QFETCH(bool, hiddenToTray);
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const auto restoreRuntime = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", runtime); });
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_appDir + "/run")); // where start() looks
        std::memset(&g_ConfigImage, 0, sizeof g_ConfigImage);
        CMainFrame frame(std::make_unique<kit::FakeTrayIcon>(true));
        QVERIFY(frame.isCreated());
        SingleInstance first("Pellimor");
        QCOMPARE(first.acquire(), SingleInstance::Lock::Taken);
        QVERIFY(first.listen());
        connect(&first, &SingleInstance::raiseRequested, &frame, &CMainFrame::raiseRequest);
        frame.show();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        CAboutDlg about(&frame);
        about.setWindowModality(Qt::ApplicationModal);
        about.show();
        QVERIFY(QTest::qWaitForWindowActive(&about));
        QWidget elsewhere;
        if (hiddenToTray) {
            frame.showMinimized();
            QCoreApplication::sendPostedEvents(&frame);
            QVERIFY(frame.isHidden() && about.isHidden());
        } else {
            elsewhere.show();
            elsewhere.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        }

        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        QProcess* second = start();
        QVERIFY(raised.wait(30000));
        QVERIFY(eventually([&] { return second->state() == QProcess::NotRunning; }));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(eventually([&] { return QApplication::activeWindow() == &about; }));
        QVERIFY(about.isVisible());
        QCOMPARE(QApplication::activeModalWidget(), &about);
        QVERIFY(frame.isVisible() && !frame.isMinimized());
        about.accept();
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

    // The program started as uid (through setpriv) with the given runtime and temporary folders;
    // its standard error is read by the test.
    QProcess* startAs(uid_t uid, const QString& runtime, const QString& tmp, const QStringList& args) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("TMPDIR", tmp);
        env.insert("HOME", m_appDir);
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(m_appDir);
        const QString id = QString::number(uid);
        p->start("setpriv", QStringList{"--reuid=" + id, "--regid=" + id, "--clear-groups", m_appDir + "/Pellimor"} + args);
        m_started.append(p);
        if (!p->waitForStarted()) qWarning("setpriv did not start");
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
