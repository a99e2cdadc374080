// commands_test.cpp - New, Edit, Delete and the monitoring commands against the real engine.
#include "commands_harness.h"
#include "fake_opener.h"
#include "support/files.h"
#include "support/net_util.h"

#include "console/commands/new_item_defaults.h"
#include "console/kit/file_dialog.h"
#include "console/pages/item_pages.h"
#include "console/store/config_store.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QtTest>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <sys/socket.h>

using namespace cmdtest;
using testsupport::ClosedPort;
using testsupport::FakeOpener;
using testsupport::Listener;
using testsupport::TempDir;

namespace {

using Handler = void (CMainFrame::*)();

// One New command of the frame, with the kind, host and port that its scratch record must hold
// when the editor opens.
struct NewCommandCase {
    const char* name;
    Handler handler;
    int32_t kind;
    const char* host;
    uint16_t port;
};

// Three commands share KIND_PORT and differ only in their default port; the website command puts
// its scheme text in the host and leaves the port at 0.
constexpr std::array<NewCommandCase, 7> kNewCommands{{
    {"website", &CMainFrame::OnNewWebsite, KIND_WEBSITE, "HTTP://", 0},
    {"ftp", &CMainFrame::OnNewFtp, KIND_FTP, "", 21},
    {"pop3", &CMainFrame::OnNewPop3, KIND_POP3, "", 110},
    {"smtp", &CMainFrame::OnNewSmtp, KIND_SMTP, "", 25},
    {"terminal services", &CMainFrame::OnNewTerminalServices, KIND_PORT, "", 3389},
    {"telnet", &CMainFrame::OnNewTelnet, KIND_PORT, "", 23},
    {"common port", &CMainFrame::OnNewCommonPort, KIND_PORT, "", 8080},
}};

// Connections waiting on a listener, accepted and closed; does not block.
int acceptAll(const Listener& l) {
    // Loops until nothing is waiting, so a burst of checks is counted in one call.
    int n = 0;
    for (;;) {
        pollfd p{l.fd(), POLLIN, 0};
        // A zero timeout makes poll return at once; 1 means a connection is waiting on the
        // listener.
        if (::poll(&p, 1, 0) != 1) return n;
        // SOCK_CLOEXEC keeps the accepted socket from passing into child processes; each socket is
        // closed at once, so the check that made it sees a completed connect.
        const int fd = ::accept4(l.fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return n;
        ::close(fd);
        ++n;
    }
}

// Presses Tab in the window until target has the focus; false when it never comes.
bool tabTo(QWidget* window, QWidget* target) {
    // Gives up after 100 presses. A null target, from a findChild that found nothing, ends the
    // loop at once and returns false. When no widget has the focus, the key goes to the window.
    for (int i = 0; i < 100 && target && window->focusWidget() != target; ++i)
        QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_Tab);
    return target && window->focusWidget() == target;
}

// A control of the editor that Enter is pressed on: on a page (-1: the dialog's own), after a
// click on the check box that enables it (0: none).
struct EnterCase {
    // Shows up in the test row's name.
    const char* name;
    // Index into the editor's pages; -1 means the control is searched in the whole dialog.
    int page;
    // Id of a check box that is clicked first; 0 finds no widget named "id0", so nothing is
    // clicked.
    int enabledBy;
    int id;
    // True only where Enter is expected to accept the dialog through the default button.
    bool pressesOk;
};
constexpr int kIdCancel = 2;
constexpr int kIdNameBox = 1005;
constexpr int kIdBrowse = 1022;
constexpr int kIdTestMail = 1018;
// Browse sits on page 3 and Send Test Mail on page 2, each behind its own check box; the name box
// on page 0 is the only case where Enter must press OK.
constexpr std::array<EnterCase, 4> kEnterCases{{
    {"Cancel", -1, 0, kIdCancel, false},
    {"Browse", 3, 1009, kIdBrowse, false},
    {"Send Test Mail", 2, 1015, kIdTestMail, false},
    {"name box", 0, 0, kIdNameBox, true},
}};

} // namespace

class CommandsTest : public QObject {
    Q_OBJECT

    CMainFrame* m_frame = nullptr;
    // Made the current folder in initTestCase, so log files written under an item's name land
    // here.
    TempDir m_cwd{"pellimor-commands-"};
    TempDir m_config{"pellimor-commands-config-"};
    QString m_oldCwd;
    // Its port is what addItem gives an item when the caller names no port.
    ClosedPort m_closed;

    CPellimorView* view() const { return m_frame->m_pListView; }

    // New of one flavour through the editor seam; returns the record index it made, or -1.
    int addItem(Handler handler, const char* name, const char* host = "127.0.0.1", uint16_t port = 0) {
        // The count before the command tells the index the new record gets, which is the old
        // count.
        const uint32_t before = g_ConfigImage.nCount;
        // The seam lives only while the handler runs, so each later command uses the editor again
        // unless a new seam is made.
        EditorSeam editor(naming(name, host, port ? port : m_closed.port()));
        (m_frame->*handler)();
        // Exactly one new record means success; no change, or more than one, gives -1.
        return g_ConfigImage.nCount == before + 1 ? static_cast<int>(before) : -1;
    }
    // Whether the Services menu items and buttons carry the marks of a stop (or of running).
    bool marksShow(bool stopped) const {
        // Menu items and buttons are found by the object name "id" followed by the command id;
        // when neither kind is found the result is false.
        const QList<QAction*> stop = m_frame->findChildren<QAction*>(QString("id%1").arg(ID_STOP_SERVICES));
        const QList<QAction*> start = m_frame->findChildren<QAction*>(QString("id%1").arg(ID_START_SERVICES));
        if (stop.isEmpty() || start.isEmpty()) return false;
        // Every Stop action must be checked exactly when stopped is true, and every Start action
        // the opposite.
        for (const QAction* a : stop)
            if (a->isChecked() != stopped) return false;
        for (const QAction* a : start)
            if (a->isChecked() == stopped) return false;
        return true;
    }
    int addPortItem(const char* name, uint16_t port = 0) {
        return addItem(&CMainFrame::OnNewCommonPort, name, "127.0.0.1", port);
    }

    // Empty when default.dat holds the image as it stands in memory; else how they differ. The
    // image in memory is kept.
    static QString diskMismatch() {
        // A heap copy, because LoadConfigImage below overwrites g_ConfigImage.
        const auto inMemory = std::make_unique<ConfigImage>(g_ConfigImage);
        const int loaded = LoadConfigImage();
        const uint32_t onDisk = g_ConfigImage.nCount;
        // Equal only when the load worked and every byte matches, padding and unused records
        // included.
        const bool same =
            loaded == 0 && std::memcmp(inMemory.get(), &g_ConfigImage, sizeof g_ConfigImage) == 0;
        // The in-memory image is put back whether or not the load worked, so the caller's state is
        // kept.
        g_ConfigImage = *inMemory;
        if (loaded != 0) return QString("cannot load: %1").arg(configStoreError().c_str());
        // Example: a save after the second item but before its point index was written would give
        // "default.dat holds 2 items, other bytes than memory".
        return same ? QString() : QString("default.dat holds %1 items, other bytes than memory").arg(onDisk);
    }

    // Runs a command whose editor opens for real; act drives the open editor, which is cancelled
    // afterwards if it is still open.
    void withRealEditor(void (CMainFrame::*command)(), std::function<void(CAddVigrelDlg*)> act) {
        // Read by reference inside the callback, which runs in the command's modal loop before the
        // command returns, so the locals are still alive.
        bool opened = false;
        whenEditorOpens([&](QWidget* editor) {
            opened = true;
            act(static_cast<CAddVigrelDlg*>(editor));
            // An editor left open by act is rejected here, or the command would never return.
            if (editor->isVisible()) static_cast<QDialog*>(editor)->reject();
        });
        (m_frame->*command)();
        // False when the timer gave up after 400 polls of 25 ms without seeing the editor.
        QVERIFY(opened);
    }

private slots:
    void initTestCase() {
        m_oldCwd = QDir::currentPath();
        // Changed before any item exists, so every default log file is written inside the
        // temporary folder.
        QVERIFY(QDir::setCurrent(QString::fromStdString(m_cwd.path()))); // default log files land here
        QVERIFY2(bindProbeModules(qEnvironmentVariable("PELLIMOR_BIN_DIR").toStdString()),
                 qPrintable(probeBindingError()));
        // Must come before LoadConfigImage, which reads from this folder.
        setConfigFolder(m_config.path());
        QCOMPARE(LoadConfigImage(), 0); // makes the empty default.dat the commands save into
        m_frame = openFrame().release();
        QVERIFY(view());
        // Message boxes that come during a test are answered with OK and recorded instead of
        // blocking.
        kit::setNextAnswer(kit::kIdOk);
    }
    // Items are removed while the frame still exists, then the global answer, config folder and
    // current folder are put back.
    void cleanupTestCase() {
        resetItems(m_frame);
        delete m_frame;
        kit::setNextAnswer(-1);
        setConfigFolder({});
        QDir::setCurrent(m_oldCwd);
    }
    // Every test starts from an image, a list and points that agree.
    void init() { QVERIFY(syncFault(view()).isEmpty()); }
    void cleanup() {
        // Clears any seam a test left in place and drops file dialog answers and requests, so the
        // next test starts with the real editor.
        CAddVigrelDlg::setSeam({});
        kit::clearNextFile();
        kit::takeFileRequests();
        resetItems(m_frame);
    }

    // Enter presses the focused button; the default button OK takes it from any other control.
    void enterPressesTheFocusedButton_data() {
        // Gives 8 rows: each of the 4 Enter cases with the Return key and with the keypad Enter
        // key.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        for (size_t i = 0; i < kEnterCases.size(); ++i)
            for (const auto& [keyName, key] :
                 {std::pair{"Return", Qt::Key_Return}, std::pair{"Enter", Qt::Key_Enter}})
                QTest::addRow("%s on %s", keyName, kEnterCases[i].name)
                    << static_cast<int>(i) << static_cast<int>(key);
    }
    // For the Browse case the file dialog answers program, and that path must then appear in box
    // 1013 of page 3.
    void enterPressesTheFocusedButton() {
        QFETCH(int, row);
        QFETCH(int, key);
        const EnterCase& c = kEnterCases[static_cast<size_t>(row)];
        const QString program = QString::fromStdString(m_cwd.file("restart"));
        kit::setNextFile(program);
        bool focused = false;
        bool openAfterEnter = false;
        QString runTarget;
        withRealEditor(&CMainFrame::OnNewCommonPort, [&](CAddVigrelDlg* editor) {
            retype(editor, kIdNameBox, "typed");
            retype(editor, 1006, "127.0.0.1");
            // A port is typed so the number box is never left empty, which would stop OK with a
            // request for a number.
            retype(editor, 1016, QString::number(m_closed.port()));
            QWidget* scope = editor;
            if (c.page >= 0) {
                editor->tabControl()->setCurrentIndex(c.page);
                scope = editor->pages()[static_cast<size_t>(c.page)];
            }
            // Enables the control before tabbing; a disabled control cannot take the focus.
            if (auto* check = scope->findChild<QCheckBox*>(QString("id%1").arg(c.enabledBy))) check->click();
            focused = tabTo(editor, scope->findChild<QWidget*>(QString("id%1").arg(c.id)));
            QTest::keyClick(editor->focusWidget(), static_cast<Qt::Key>(key));
            // Read straight after the key press: false means Enter closed the editor.
            openAfterEnter = editor->isVisible();
            auto* mail = qobject_cast<CMailDlg*>(editor->pages()[2]);
            (void)QTest::qWaitFor([mail] { return !mail->testMailRunning(); }, 20000);
            runTarget = editor->pages()[3]->findChild<QLineEdit*>("id1013")->text();
        });
        // Fails when Tab never reached the control, since then Enter went to another control.
        QVERIFY(focused);
        const QList<kit::FileDialogRequest> requests = kit::takeFileRequests();
        const QStringList shown = kit::takeShownMessages();
        if (c.pressesOk) {
            QVERIFY(!openAfterEnter);
            QCOMPARE(g_ConfigImage.nCount, 1u);
            QCOMPARE(QString(record(0).szName), QString("typed"));
            QVERIFY(pointOf(record(0)).exists);
            QVERIFY2(syncFault(view()).isEmpty(), qPrintable(syncFault(view())));
        } else {
            // Enter on Cancel closes the editor without a record; on Browse and Send Test Mail it
            // runs that button and the editor stays open.
            QCOMPARE(openAfterEnter, c.id != kIdCancel);
            QCOMPARE(g_ConfigImage.nCount, 0u);
            QCOMPARE(rowCount(view()), 0);
        }
        // Only Browse asks for a file; only Test Mail, with no address in "Send Mail To", shows a
        // message.
        QCOMPARE(requests.size(), c.id == kIdBrowse ? 1 : 0);
        QCOMPARE(runTarget, c.id == kIdBrowse ? program : QString());
        QCOMPARE(shown, c.id == kIdTestMail
                            ? QStringList{"The test mail was not sent: \"Send Mail To\" holds no address."}
                            : QStringList{});
    }

    // Edit, a new name typed, Tab to Cancel, Enter: the item stays as it was.
    void enterOnCancelKeepsTheEditedItem() {
        QCOMPARE(addPortItem("kept"), 0);
        // A byte copy of the record, compared again after the edit is cancelled.
        const auto saved = std::make_unique<VigrelRecord>(record(0));
        const PointSeen before = pointOf(record(0));
        selectRows(view(), {0});
        bool focused = false;
        withRealEditor(&CMainFrame::OnEditVigrel, [&](CAddVigrelDlg* editor) {
            retype(editor, kIdNameBox, "overwritten");
            focused = tabTo(editor, editor->findChild<QWidget*>(QString("id%1").arg(kIdCancel)));
            QTest::keyClick(editor->focusWidget(), Qt::Key_Return);
        });
        QVERIFY(focused);
        QVERIFY(std::memcmp(saved.get(), &record(0), sizeof(VigrelRecord)) == 0);
        QCOMPARE(rowText(view(), 0), QString("kept"));
        // The same identity shows that the point was not rebuilt.
        QCOMPARE(pointOf(record(0)).identity, before.identity);
        QVERIFY(kit::takeShownMessages().isEmpty());
    }

    // New, Edit and Delete leave default.dat holding what they made, before any exit.
    void itemCommandsSaveAtOnce() {
        QCOMPARE(addPortItem("first"), 0);
        // Each command is followed by a disk check, so a save left until exit would fail here.
        QVERIFY2(diskMismatch().isEmpty(), qPrintable(diskMismatch()));
        QCOMPARE(addPortItem("second"), 1);
        QVERIFY2(diskMismatch().isEmpty(), qPrintable(diskMismatch()));
        selectRows(view(), {1});
        {
            EditorSeam editor(naming("second edited", "127.0.0.2"));
            m_frame->OnEditVigrel();
        }
        QVERIFY2(diskMismatch().isEmpty(), qPrintable(diskMismatch()));
        selectRows(view(), {0});
        m_frame->OnDeleteVigrel();
        QVERIFY2(diskMismatch().isEmpty(), qPrintable(diskMismatch()));
        QCOMPARE(g_ConfigImage.nCount, 1u);
        QCOMPARE(QString(record(0).szName), QString("second edited"));
        QVERIFY(kit::takeShownMessages().isEmpty());
    }

    // A save that fails after a command is told with its reason; the change stays in memory and
    // the next save that works writes it.
    void aFailedSaveIsToldAndKeepsTheChange() {
        // The path of default.dat in the test's config folder.
        const std::string file = m_config.file(kConfigFileName);
        const std::string away = file + ".away";
        // A save never makes a missing default.dat, so moving the file away makes every save fail.
        QCOMPARE(::rename(file.c_str(), away.c_str()), 0); // a save never makes a missing default.dat
        // Puts the file back if a check returns early; dismissed below once it is moved back by
        // hand.
        auto restore = qScopeGuard([&] { ::rename(away.c_str(), file.c_str()); });
        // True when exactly one message was shown, and it starts with the save failure text and
        // names the file's path.
        const auto toldOnce = [&file] {
            const QStringList shown = kit::takeShownMessages();
            return shown.size() == 1 && shown[0].startsWith("The configuration could not be saved: ") &&
                   shown[0].contains(QString::fromStdString(file));
        };
        QCOMPARE(addPortItem("unsaved"), 0);
        QVERIFY(toldOnce());
        // The save failed, yet the point is registered: the command's change is kept in memory.
        QVERIFY(pointOf(record(0)).exists);
        selectRows(view(), {0});
        {
            EditorSeam editor(naming("unsaved edit"));
            m_frame->OnEditVigrel();
        }
        QVERIFY(toldOnce());
        QCOMPARE(pointOf(record(0)).name, std::string("unsaved edit"));
        QCOMPARE(addPortItem("next"), 1);
        QVERIFY(toldOnce());
        selectRows(view(), {0});
        m_frame->OnDeleteVigrel();
        QVERIFY(toldOnce());
        QCOMPARE(g_ConfigImage.nCount, 1u);
        QCOMPARE(QString(record(0).szName), QString("next"));
        // Records, rows and points agree even though no save worked.
        QVERIFY2(syncFault(view()).isEmpty(), qPrintable(syncFault(view())));

        restore.dismiss();
        QCOMPARE(::rename(away.c_str(), file.c_str()), 0);
        // The first save that works writes the whole image, the earlier unsaved changes included.
        QCOMPARE(addPortItem("saved"), 1);
        QVERIFY(kit::takeShownMessages().isEmpty());
        QVERIFY2(diskMismatch().isEmpty(), qPrintable(diskMismatch()));
    }

    void newCommandsFillTheScratchRecord_data() {
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < kNewCommands.size(); ++i)
            QTest::newRow(kNewCommands[i].name) << static_cast<int>(i);
    }
    void newCommandsFillTheScratchRecord() {
        QFETCH(int, row);
        const NewCommandCase& c = kNewCommands[static_cast<size_t>(row)];
        // Fills the scratch record with a byte pattern, so any field New leaves unset shows in the
        // byte comparison below.
        std::memset(&g_EditRecord, 0x5a, sizeof g_EditRecord); // leftovers of an earlier editor run
        // The editor answers Cancel, so only the filling of the scratch record is tested.
        EditorSeam editor({}, kit::kIdCancel);
        (m_frame->*c.handler)();
        QCOMPARE(editor.calls(), 1);
        QVERIFY(editor.scratchIsEditRecord());

        // Every field not set here must be zero, including the name and all padding.
        VigrelRecord expected{};
        expected.nKind = c.kind;
        copyField(expected.szHost, c.host);
        expected.wPort = c.port;
        // The default check, run and mail intervals that New fills in.
        expected.nInterval = 10;
        expected.nRunInterval = 20;
        expected.nMailInterval = 20;
        QVERIFY(std::memcmp(&editor.given(), &expected, sizeof expected) == 0);
        // Cancel: nothing changes.
        QCOMPARE(g_ConfigImage.nCount, 0u);
        QCOMPARE(rowCount(view()), 0);
        QVERIFY(kit::takeShownMessages().isEmpty());
    }

    void newAddsRecordRowAndPoint_data() { newCommandsFillTheScratchRecord_data(); }
    void newAddsRecordRowAndPoint() {
        QFETCH(int, row);
        const NewCommandCase& c = kNewCommands[static_cast<size_t>(row)];
        // For a website the host box holds a URL; the point's host and port below are taken from
        // it.
        const std::string host = c.kind == KIND_WEBSITE
                                     ? "http://127.0.0.1:" + std::to_string(m_closed.port()) + "/x"
                                     : std::string("127.0.0.1");
        // The first item makes the second use another index, so a mix-up between the two shows.
        QCOMPARE(addItem(c.handler, "first", "127.0.0.1"), 0);
        QCOMPARE(addItem(c.handler, "second", host.c_str()), 1);
        QVERIFY2(syncFault(view()).isEmpty(), qPrintable(syncFault(view())));
        QCOMPARE(record(1).nKind, c.kind);
        const PointSeen p = pointOf(record(1));
        QVERIFY(p.exists);
        QCOMPARE(p.name, std::string("second"));
        QCOMPARE(p.host, std::string("127.0.0.1"));
        QCOMPARE(p.port, m_closed.port());
        // The record's interval of 10 becomes 600 seconds in the point.
        QCOMPARE(p.intervalSeconds, 600u);
        QVERIFY(!p.paused);
        // Empty until the point's first check reports.
        QVERIFY(rowText(view(), 1, CPellimorView::kColumnState).isEmpty());
        QVERIFY(kit::takeShownMessages().isEmpty());
    }

    // New FTP empties the logon texts when its logon switch is off; Edit keeps them.
    void ftpLogonTextsWithTheSwitchOff() {
        // The same typed values are used for New and for Edit, with the logon switch off.
        const auto typed = [](VigrelRecord& r) {
            copyField(r.szName, "ftp");
            copyField(r.szHost, "localhost");
            copyField(r.szUser, "anna");
            copyField(r.szPassword, "secret");
            r.bLogon = 0;
        };
        {
            EditorSeam editor(typed);
            m_frame->OnNewFtp();
        }
        // With the switch off, New clears the user and password.
        QCOMPARE(record(0).szUser, "");
        QCOMPARE(record(0).szPassword, "");
        QCOMPARE(pointOf(record(0)).user, std::string());
        QCOMPARE(pointOf(record(0)).host, std::string("localhost"));

        selectRows(view(), {0});
        {
            EditorSeam editor(typed);
            m_frame->OnEditVigrel();
        }
        // Edit keeps the user and password although the switch is off.
        QCOMPARE(record(0).szUser, "anna");
        QCOMPARE(record(0).szPassword, "secret");
        {
            EditorSeam editor([](VigrelRecord& r) { r.bLogon = 1; });
            m_frame->OnEditVigrel();
        }
        // Turning the switch on hands the kept user to the rebuilt point.
        QCOMPARE(pointOf(record(0)).user, std::string("anna"));
    }

    void editRebuildsThePointAndRenamesTheRow() {
        Listener server;
        QCOMPARE(addPortItem("a"), 0);
        QCOMPARE(addPortItem("b", server.port()), 1);
        // A point checks once at its start, then every 10 minutes.
        int connections = 0;
        // The point's first check connects once; the count builds up over polls until it is
        // reached.
        QTRY_VERIFY_WITH_TIMEOUT((connections += acceptAll(server)) >= 1, 20000);
        // A state set by hand, to show whether the edit clears it.
        view()->topLevelItem(1)->setText(CPellimorView::kColumnState, "OK");

        selectRows(view(), {1});
        {
            EditorSeam editor; // OK without a change
            m_frame->OnEditVigrel();
            QCOMPARE(editor.calls(), 1);
            QVERIFY(editor.scratchIsEditRecord());
            // The editor is given an exact copy of the record being edited.
            QVERIFY(std::memcmp(&editor.given(), &record(1), sizeof(VigrelRecord)) == 0);
        }
        QCOMPARE(rowText(view(), 1, CPellimorView::kColumnState), QString("OK")); // until a notification
        // The new point makes its own first check.
        QTRY_VERIFY_WITH_TIMEOUT((connections += acceptAll(server)) >= 2, 20000);
        QVERIFY2(syncFault(view()).isEmpty(), qPrintable(syncFault(view())));

        {
            // A new name, host and port: the row and the point must follow all three.
            EditorSeam editor(naming("renamed", "127.0.0.2", 4242));
            m_frame->OnEditVigrel();
        }
        QCOMPARE(rowText(view(), 1), QString("renamed"));
        QCOMPARE(pointOf(record(1)).name, std::string("renamed"));
        QCOMPARE(pointOf(record(1)).host, std::string("127.0.0.2"));
        QCOMPARE(pointOf(record(1)).port, uint16_t{4242});
        QCOMPARE(record(1).nKind, int32_t{KIND_PORT});
        // The other item's row is untouched.
        QCOMPARE(rowText(view(), 0), QString("a"));
        QVERIFY2(syncFault(view()).isEmpty(), qPrintable(syncFault(view())));
    }

    void editCancelChangesNothing() {
        QCOMPARE(addPortItem("keep"), 0);
        VigrelRecord saved;
        std::memcpy(&saved, &record(0), sizeof saved);
        const PointSeen before = pointOf(record(0));
        selectRows(view(), {0});
        // The seam changes the scratch record but answers Cancel, so the change must not reach the
        // record.
        EditorSeam editor(naming("changed", "10.0.0.1", 1), kit::kIdCancel);
        m_frame->OnEditVigrel();
        QCOMPARE(editor.calls(), 1);
        QVERIFY(std::memcmp(&saved, &record(0), sizeof saved) == 0);
        QCOMPARE(rowText(view(), 0), QString("keep"));
        QCOMPARE(pointOf(record(0)).identity, before.identity);
    }

    void withoutSelectionNothingHappens() {
        QCOMPARE(addPortItem("one"), 0);
        const PointSeen before = pointOf(record(0));
        view()->clearSelection();
        EditorSeam editor;
        // With no selection each of these commands does nothing and opens no editor.
        m_frame->OnEditVigrel();
        m_frame->OnDeleteVigrel();
        m_frame->OnCheckNow();
        m_frame->OnViewLog();
        QCOMPARE(editor.calls(), 0);
        QCOMPARE(g_ConfigImage.nCount, 1u);
        QCOMPARE(pointOf(record(0)).identity, before.identity);

        // A row whose item data is no record index below the count is ignored too.
        view()->topLevelItem(0)->setData(CPellimorView::kColumnName, CPellimorView::kRecordRole, 5);
        selectRows(view(), {0});
        m_frame->OnEditVigrel();
        m_frame->OnDeleteVigrel();
        QCOMPARE(editor.calls(), 0);
        QCOMPARE(g_ConfigImage.nCount, 1u);
        // Restores the index, which syncFault requires to equal the row.
        view()->topLevelItem(0)->setData(CPellimorView::kColumnName, CPellimorView::kRecordRole, 0);
    }

    void severalSelectedActOnTheLowestRow() {
        for (const char* name : {"r0", "r1", "r2"})
            QVERIFY(addPortItem(name) >= 0);
        // Rows 2 and 1 are selected; both commands act only on row 1, the lowest.
        selectRows(view(), {2, 1});
        {
            EditorSeam editor(naming("r1 edited"));
            m_frame->OnEditVigrel();
        }
        QCOMPARE(rowText(view(), 1), QString("r1 edited"));
        QCOMPARE(rowText(view(), 2), QString("r2"));
        selectRows(view(), {2, 1});
        m_frame->OnDeleteVigrel();
        QCOMPARE(g_ConfigImage.nCount, 2u);
        // r1 was deleted, so r2 moved down to index 1.
        QCOMPARE(QString(record(1).szName), QString("r2"));
        QVERIFY2(syncFault(view()).isEmpty(), qPrintable(syncFault(view())));
    }

    // Deletes move the records down while the points keep their slots, so after deletes and
    // new items the slots differ from the record indices; every command still finds its point.
    void deletesKeepSlotsApartFromRecordIndices() {
        for (const char* name : {"a", "b", "c", "d"})
            QVERIFY(addPortItem(name) >= 0);
        // Slots read before any delete, to follow the points afterwards.
        const int32_t slotOfC = record(2).nPointIndex;
        const int32_t slotOfA = record(0).nPointIndex;

        selectRows(view(), {1}); // b, the middle
        m_frame->OnDeleteVigrel();
        QCOMPARE(g_ConfigImage.nCount, 3u);
        QCOMPARE(QString(record(1).szName), QString("c"));
        // c moved from index 2 to 1 but kept its point's slot.
        QCOMPARE(record(1).nPointIndex, slotOfC);
        // Row data is renumbered to the new indices, 0, 1, 2.
        QCOMPARE(rowData(view(), 0), 0);
        QCOMPARE(rowData(view(), 2), 2);
        QVERIFY2(syncFault(view()).isEmpty(), qPrintable(syncFault(view())));

        selectRows(view(), {0}); // a, the first
        m_frame->OnDeleteVigrel();
        QVERIFY(!pointOf(KIND_PORT, slotOfA).exists);
        // After these deletes and adds the items are c, d, e, f, so at least one slot differs from
        // its index.
        QVERIFY(addPortItem("e") >= 0);
        QVERIFY(addPortItem("f") >= 0);
        QVERIFY2(syncFault(view()).isEmpty(), qPrintable(syncFault(view())));
        bool differs = false;
        for (uint32_t i = 0; i < g_ConfigImage.nCount; ++i)
            differs = differs || record(static_cast<int>(i)).nPointIndex != static_cast<int32_t>(i);
        QVERIFY(differs);

        m_frame->OnStopServices();
        for (uint32_t i = 0; i < g_ConfigImage.nCount; ++i)
            QVERIFY(pointOf(record(static_cast<int>(i))).paused);
        m_frame->OnStartServices();
        for (uint32_t i = 0; i < g_ConfigImage.nCount; ++i)
            QVERIFY(!pointOf(record(static_cast<int>(i))).paused);

        // Row 1 is now d.
        selectRows(view(), {1});
        {
            EditorSeam editor(naming("d edited"));
            m_frame->OnEditVigrel();
        }
        QVERIFY2(syncFault(view()).isEmpty(), qPrintable(syncFault(view())));
        while (g_ConfigImage.nCount) {
            selectRows(view(), {0});
            m_frame->OnDeleteVigrel();
            QVERIFY2(syncFault(view()).isEmpty(), qPrintable(syncFault(view())));
        }
        // After every item is deleted, none of the first 8 port slots is held.
        for (int32_t slot = 0; slot < 8; ++slot)
            QVERIFY(!pointOf(KIND_PORT, slot).exists);
        QCOMPARE(rowCount(view()), 0);
    }

    void failedRegistrationIsTold() {
        {
            EditorSeam editor([](VigrelRecord& r) {
                copyField(r.szName, "zero");
                copyField(r.szHost, "127.0.0.1");
                // An interval of 0 makes the registration fail; the record is kept with the
                // failure code in nPointIndex.
                r.nInterval = 0;
            });
            m_frame->OnNewTelnet();
        }
        QCOMPARE(g_ConfigImage.nCount, 1u);
        QCOMPARE(record(0).nPointIndex, int32_t{ADDPOINT_BAD_INTERVAL});
        QCOMPARE(rowText(view(), 0), QString("zero"));
        const QStringList shown = kit::takeShownMessages();
        QCOMPARE(shown.size(), 1);
        // The message names the item and gives the failure text that belongs to the code.
        QVERIFY2(shown[0].contains("\"zero\" is saved but not monitored") &&
                     shown[0].contains(addPointFailureText(ADDPOINT_BAD_INTERVAL)),
                 qPrintable(shown[0]));

        // Edit of it tries again: with the interval fixed it is registered, and nothing is told.
        selectRows(view(), {0});
        {
            EditorSeam editor([](VigrelRecord& r) { r.nInterval = 1; });
            m_frame->OnEditVigrel();
        }
        QVERIFY(record(0).nPointIndex >= 0);
        // An interval of 1 becomes 60 seconds in the point.
        QCOMPARE(pointOf(record(0)).intervalSeconds, 60u);
        QVERIFY(kit::takeShownMessages().isEmpty());

        // Edit back to 0: the old point goes, the new one fails and is told.
        const int32_t oldSlot = record(0).nPointIndex;
        {
            EditorSeam editor([](VigrelRecord& r) { r.nInterval = 0; });
            m_frame->OnEditVigrel();
        }
        QCOMPARE(record(0).nPointIndex, int32_t{ADDPOINT_BAD_INTERVAL});
        QVERIFY(!pointOf(KIND_PORT, oldSlot).exists);
        QCOMPARE(kit::takeShownMessages().size(), 1);

        // Row 0 is still selected from before, so its record is deleted.
        m_frame->OnDeleteVigrel();
        QCOMPARE(g_ConfigImage.nCount, 0u);
        QVERIFY2(syncFault(view()).isEmpty(), qPrintable(syncFault(view())));
    }

    void theLimitIs64Items() {
        // 63 items that hold no point (a kind the engine does not have), then the 64th by New.
        for (int i = 0; i < MAX_VIGRELS - 1; ++i) {
            VigrelRecord& r = record(i);
            r.nKind = 99;
            r.nPointIndex = -1;
            copyField(r.szName, QString("item %1").arg(i).toLatin1().constData());
            view()->appendRow(i);
        }
        // The count is set directly to 63, matching the 63 rows appended above.
        g_ConfigImage.nCount = MAX_VIGRELS - 1;
        // The 64th item goes in at index 63.
        QCOMPARE(addPortItem("64th"), MAX_VIGRELS - 1);
        QVERIFY(kit::takeShownMessages().isEmpty());
        QVERIFY2(syncFault(view()).isEmpty(), qPrintable(syncFault(view())));

        // Every New command is refused at the limit before the editor opens, with one message that
        // contains "64".
        for (const NewCommandCase& c : kNewCommands) {
            EditorSeam editor(naming("65th"));
            (m_frame->*c.handler)();
            QCOMPARE(editor.calls(), 0);
            QCOMPARE(g_ConfigImage.nCount, static_cast<uint32_t>(MAX_VIGRELS));
            const QStringList shown = kit::takeShownMessages();
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown[0].contains("64"), qPrintable(shown[0]));
        }
        QCOMPARE(rowCount(view()), MAX_VIGRELS);

        selectRows(view(), {MAX_VIGRELS - 1});
        m_frame->OnDeleteVigrel();
        // Deleting one item makes room, and New works again at the same index.
        QCOMPARE(addPortItem("again 64th"), MAX_VIGRELS - 1);
    }

    void stopAndStartReachEveryPoint() {
        // Before any stop the update handlers put the mark at Start.
        QVERIFY(m_frame->OnUpdateStartServices()); // at start the mark is at Start
        QVERIFY(!m_frame->OnUpdateStopServices());
        QVERIFY(marksShow(false));
        const std::string url = "http://127.0.0.1:" + std::to_string(m_closed.port()) + "/";
        QVERIFY(addItem(&CMainFrame::OnNewWebsite, "web", url.c_str()) >= 0);
        QVERIFY(addItem(&CMainFrame::OnNewFtp, "ftp") >= 0);
        QVERIFY(addItem(&CMainFrame::OnNewTelnet, "telnet") >= 0);
        {
            EditorSeam editor([](VigrelRecord& r) {
                copyField(r.szName, "unregistered");
                // No host is set and the interval is 0, so this POP3 item fails to register and
                // has no point.
                r.nInterval = 0;
            });
            m_frame->OnNewPop3();
        }
        // Drops the registration failure message so the next comparisons see only the stop and
        // start messages.
        kit::takeShownMessages();

        m_frame->OnStopServices();
        QCOMPARE(kit::takeShownMessages(), QStringList{"Vigrel Services Stoped!"});
        QVERIFY(m_frame->OnUpdateStopServices());
        QVERIFY(!m_frame->OnUpdateStartServices());
        // Only the first three records have points; the fourth failed to register.
        for (int i = 0; i < 3; ++i)
            QVERIFY(pointOf(record(i)).paused);
        QVERIFY(marksShow(true));

        m_frame->OnStartServices();
        QCOMPARE(kit::takeShownMessages(), QStringList{"Vigrel Services Sarted!"});
        QVERIFY(m_frame->OnUpdateStartServices());
        QVERIFY(!m_frame->OnUpdateStopServices());
        for (int i = 0; i < 3; ++i)
            QVERIFY(!pointOf(record(i)).paused);
        QVERIFY(marksShow(false));

        // Asked again in the state it is in: the message all the same.
        m_frame->OnStartServices();
        QCOMPARE(kit::takeShownMessages(), QStringList{"Vigrel Services Sarted!"});
    }

    // Stop with no items still shows the message and moves the marks to Stop.
    void stopWithoutItemsStillTells() {
        m_frame->OnStopServices();
        QCOMPARE(kit::takeShownMessages(), QStringList{"Vigrel Services Stoped!"});
        QVERIFY(m_frame->OnUpdateStopServices());
        QVERIFY(marksShow(true));
    }

    // Items added or edited while monitoring is stopped stay paused until Start.
    void itemsMadeDuringAStopStayPaused() {
        Listener server;
        QCOMPARE(addPortItem("before", server.port()), 0);
        m_frame->OnStopServices();
        QCOMPARE(addPortItem("during", server.port()), 1);
        // An item added during a stop gets a point that is already paused.
        QVERIFY(pointOf(record(1)).paused);
        selectRows(view(), {0});
        {
            EditorSeam editor;
            m_frame->OnEditVigrel();
        }
        // The point rebuilt by the edit is paused as well.
        QVERIFY(pointOf(record(0)).paused);
        kit::takeShownMessages();

        m_frame->OnStartServices();
        QVERIFY(!pointOf(record(0)).paused);
        QVERIFY(!pointOf(record(1)).paused);
        // Resumed, both check: two connections reach the server.
        int connections = 0;
        // Each resumed point makes a check, so two connections reach the same server.
        QTRY_VERIFY_WITH_TIMEOUT((connections += acceptAll(server)) >= 2, 20000);
    }

    void checkNowChecksTheSelectedItem() {
        Listener first, second;
        QCOMPARE(addPortItem("first", first.port()), 0);
        QCOMPARE(addPortItem("second", second.port()), 1);
        // Each point checks once at its start, then every 10 minutes.
        QTRY_COMPARE_WITH_TIMEOUT(rowText(view(), 0, CPellimorView::kColumnState), QString("OK"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(rowText(view(), 1, CPellimorView::kColumnState), QString("OK"), 20000);
        // Exactly one connection each so far: the point's own first check.
        QCOMPARE(acceptAll(first), 1);
        QCOMPARE(acceptAll(second), 1);

        // Rows 1 and 0 are selected; Check Now acts only on row 0, the lowest.
        selectRows(view(), {1, 0});
        m_frame->OnCheckNow();
        int connections = 0;
        QTRY_VERIFY_WITH_TIMEOUT((connections += acceptAll(first)) >= 1, 20000);
        // Only the first item's server gets a connection from Check Now.
        QCOMPARE(connections, 1);
        QCOMPARE(acceptAll(second), 0);
    }

    void viewLogOpensTheLogFile() {
        // Records each path given to the desktop's opener instead of opening it.
        FakeOpener opener;
        QCOMPARE(addPortItem("logged"), 0);
        QCOMPARE(addPortItem("defaulted"), 1);
        QCOMPARE(addPortItem("missing"), 2);
        // A path with spaces in both the folder name and the file name.
        const std::string own = m_cwd.file("own folder/its log.txt");
        QDir().mkpath(QString::fromStdString(m_cwd.file("own folder")));
        testsupport::writeFile(own, "line\r\n");
        copyField(record(0).szLogFile, own.c_str());
        // A log file path in a folder that does not exist.
        copyField(record(2).szLogFile, m_cwd.file("nowhere/none.log").c_str());

        selectRows(view(), {0});
        m_frame->OnViewLog();
        QTRY_COMPARE_WITH_TIMEOUT(opener.opened(), QStringList{QString::fromStdString(own)}, 20000);

        // No path of its own: the file the engine writes under the item's name, in its folder.
        selectRows(view(), {1});
        m_frame->OnViewLog();
        // With no log path of its own, the log file is named after the item and lies in the
        // current folder.
        const QString defaulted = QDir::current().absoluteFilePath("defaulted.log");
        QVERIFY(QFile::exists(defaulted));
        QTRY_COMPARE_WITH_TIMEOUT(opener.opened().size(), 2, 20000);
        QCOMPARE(opener.opened().at(1), defaulted);

        // A path to no file: nothing opens, nothing is told.
        selectRows(view(), {2});
        // The missing file opens nothing; the later open of row 0 as third entry shows that no
        // entry came from row 2.
        m_frame->OnViewLog();
        QVERIFY(kit::takeShownMessages().isEmpty());
        selectRows(view(), {0});
        m_frame->OnViewLog();
        QTRY_COMPARE_WITH_TIMEOUT(opener.opened().size(), 3, 20000);
        QCOMPARE(opener.opened().at(2), QString::fromStdString(own));
    }

    void helpOpensTheHelpFileBesideTheProgram() {
        FakeOpener opener;
        // An empty file is enough; the help file is looked for in the executable's own folder.
        const QString help = QCoreApplication::applicationDirPath() + "/Quorrane.chm";
        QFile file(help);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        m_frame->OnOpenHelpFile();
        QTRY_COMPARE_WITH_TIMEOUT(opener.opened(), QStringList{help}, 20000);
        QFile::remove(help);
        QVERIFY(kit::takeShownMessages().isEmpty());
    }

    // A log or help file with an execute bit goes to the desktop's opener and is never run.
    void documentsWithAnExecuteBitAreOpenedNotRun() {
        FakeOpener opener;
        const std::string marker = m_cwd.file("was run");
        const QString log = QString::fromStdString(m_cwd.file("runnable.log"));
        // The document, when run, would create marker; the marker's absence at the end shows it
        // was only opened.
        testsupport::writeRunnableDocument(log.toStdString(), marker);
        QCOMPARE(addPortItem("runnable"), 0);
        copyField(record(0).szLogFile, log.toLocal8Bit().constData());
        selectRows(view(), {0});
        m_frame->OnViewLog();
        QTRY_COMPARE_WITH_TIMEOUT(opener.opened(), QStringList{log}, 20000);

        const QString help = QCoreApplication::applicationDirPath() + "/Quorrane.chm";
        testsupport::writeRunnableDocument(help.toStdString(), marker);
        // Removes the help file beside the executable even when a check returns early.
        auto removeHelp = qScopeGuard([&help] { QFile::remove(help); });
        m_frame->OnOpenHelpFile();
        QTRY_COMPARE_WITH_TIMEOUT(opener.opened(), (QStringList{log, help}), 20000);
        QVERIFY(!testsupport::fileExists(marker));
        QVERIFY(kit::takeShownMessages().isEmpty());
    }
};

QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
