// commands_e2e_test.cpp - a TCP-port item typed into the editor, checked, kept over a restart
// through default.dat, then edited and deleted in the restarted program.
#include "commands_harness.h"
#include "support/files.h"
#include "support/net_util.h"

#include "console/pages/page_base.h"
#include "console/store/config_store.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace cmdtest;

namespace {

// main picks RestartedTest only when this is set; the first program sets it, to its config folder,
// only in the environment of the child it starts.
constexpr const char* kConfigEnv = "PELLIMOR_E2E_CONFIG"; // set in the restarted process
// Carries the listener's port as decimal text to the child, which compares it with the loaded
// record's wPort.
constexpr const char* kPortEnv = "PELLIMOR_E2E_PORT";
// Milliseconds to wait for the state column to read "OK", which comes only after the point's first
// check.
constexpr int kWaitMs = 20000;

// The test of both processes: the engine, a config folder, the current folder for log files.
class E2eBase : public QObject {
    Q_OBJECT
protected:
    std::unique_ptr<CMainFrame> m_frame;
    QString m_oldCwd;

    CPellimorView* view() const { return m_frame->m_pListView; }

    // Order matters: the current folder and the config folder are set before LoadConfigImage reads
    // default.dat, and the probe modules are bound from PELLIMOR_BIN_DIR before the frame exists.
    // A failed check returns from start at once and leaves the later steps undone.
    void start(const std::string& configFolder, const std::string& cwd) {
        m_oldCwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QString::fromStdString(cwd)));
        setConfigFolder(configFolder);
        QCOMPARE(LoadConfigImage(), 0);
        QVERIFY2(bindProbeModules(qEnvironmentVariable("PELLIMOR_BIN_DIR").toStdString()),
                 qPrintable(probeBindingError()));
        m_frame = openFrame();
        QVERIFY(m_frame->isCreated());
        QVERIFY(view());
        kit::setNextAnswer(kit::kIdOk); // a box that should not come is answered and shows below
    }
    // resetItems works through the frame, so it runs before the frame is destroyed; the folder
    // that start saved is restored last.
    void stop() {
        if (m_frame) resetItems(m_frame.get());
        m_frame.reset();
        QDir::setCurrent(m_oldCwd);
    }
};

} // namespace

// The restarted program: finds the item in default.dat, checks it, edits and deletes it.
class RestartedTest : public E2eBase {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The config folder comes from the environment, and the current folder is the working
        // folder the first program gave this child.
        start(qEnvironmentVariable(kConfigEnv).toStdString(), QDir::currentPath().toStdString());
    }
    void cleanupTestCase() { stop(); }

    void theItemIsBackEditedAndDeleted() {
        // qEnvironmentVariableIntValue gives 0 when the variable is missing or not a number, and
        // the port comparison below would then fail.
        const uint16_t port = static_cast<uint16_t>(qEnvironmentVariableIntValue(kPortEnv));
        QCOMPARE(g_ConfigImage.nCount, 1u);
        QCOMPARE(rowCount(view()), 1);
        QCOMPARE(rowText(view(), 0), QString("local port"));
        QCOMPARE(record(0).wPort, port);
        // The loaded item can reach "OK" because the first program's listener is still open while
        // that program waits for this one.
        QTRY_COMPARE_WITH_TIMEOUT(rowText(view(), 0, CPellimorView::kColumnState), QString("OK"), kWaitMs);

        selectRows(view(), {0});
        whenEditorOpens([](QWidget* editor) {
            retype(editor, 1005, "renamed port");
            clickOk(editor);
        });
        // OnEditVigrel blocks in the editor's modal loop, and the timer started just above fills
        // in and confirms the editor there.
        m_frame->OnEditVigrel();
        QCOMPARE(rowText(view(), 0), QString("renamed port"));
        QCOMPARE(pointOf(record(0)).name, std::string("renamed port"));
        QCOMPARE(pointOf(record(0)).port, port);
        QVERIFY2(syncFault(view()).isEmpty(), qPrintable(syncFault(view())));

        // Read before the delete, because the delete moves the records and the old slot is needed
        // afterwards.
        const int32_t slot = record(0).nPointIndex;
        selectRows(view(), {0});
        m_frame->OnDeleteVigrel();
        QCOMPARE(g_ConfigImage.nCount, 0u);
        QCOMPARE(rowCount(view()), 0);
        QVERIFY(!pointOf(KIND_PORT, slot).exists);
        QCOMPARE(kit::takeShownMessages(), QStringList());
        // Writes the now empty image, which the first program loads after this one exits.
        QCOMPARE(SaveConfigImage(), 0);
    }
};

// The first program: the item is typed into the editor, shows "OK" and is saved at exit.
class CommandsE2eTest : public E2eBase {
    Q_OBJECT
    testsupport::TempDir m_config{"pellimor-e2e-config-"};
    // Becomes the current folder here and the working folder of the restarted child, so both
    // processes write log files to the same place.
    testsupport::TempDir m_cwd{"pellimor-e2e-cwd-"};
    // The port item's target. It lives as long as the test object, so it is still there when the
    // child checks the item.
    testsupport::Listener m_server;

private slots:
    void initTestCase() { start(m_config.path(), m_cwd.path()); }
    void cleanupTestCase() { stop(); }

    void portItemThroughTheEditorSurvivesARestart() {
        const QString port = QString::number(m_server.port());
        whenEditorOpens([port](QWidget* editor) {
            retype(editor, 1005, "local port");
            retype(editor, 1006, "127.0.0.1");
            retype(editor, 1016, port);
            clickOk(editor);
        });
        m_frame->OnNewCommonPort();
        QCOMPARE(g_ConfigImage.nCount, 1u);
        QCOMPARE(QString(record(0).szName), QString("local port"));
        QCOMPARE(QString(record(0).szHost), QString("127.0.0.1"));
        QCOMPARE(record(0).wPort, m_server.port());
        QCOMPARE(record(0).nKind, int32_t{KIND_PORT});
        // 10 is the interval that New fills in; the editor above leaves it unchanged.
        QCOMPARE(record(0).nInterval, 10u);
        QVERIFY2(syncFault(view()).isEmpty(), qPrintable(syncFault(view())));
        QTRY_COMPARE_WITH_TIMEOUT(rowText(view(), 0, CPellimorView::kColumnState), QString("OK"), kWaitMs);
        QCOMPARE(kit::takeShownMessages(), QStringList());

        QCOMPARE(SaveConfigImage(), 0);

        QProcess restarted;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kConfigEnv, QString::fromStdString(m_config.path()));
        env.insert(kPortEnv, port);
        restarted.setProcessEnvironment(env);
        restarted.setWorkingDirectory(QString::fromStdString(m_cwd.path()));
        restarted.setProcessChannelMode(QProcess::ForwardedChannels);
        // The child is this same executable. The environment set above makes its main run
        // RestartedTest, and ForwardedChannels sends the child's test output into this process's
        // output.
        restarted.start(QCoreApplication::applicationFilePath(), QStringList{});
        QVERIFY(restarted.waitForStarted());
        QVERIFY(restarted.waitForFinished(240000));
        QCOMPARE(restarted.exitStatus(), QProcess::NormalExit);
        // QTest::qExec returns 0 only when every test of the child passed.
        QCOMPARE(restarted.exitCode(), 0);

        // What the restarted program saved: no item left.
        resetItems(m_frame.get());
        // With memory emptied by resetItems, this load shows only what the child saved.
        QCOMPARE(LoadConfigImage(), 0);
        QCOMPARE(g_ConfigImage.nCount, 0u);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kConfigEnv)) {
        RestartedTest restarted;
        return QTest::qExec(&restarted, argc, argv);
    }
    CommandsE2eTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "commands_e2e_test.moc"
