// frame_test.cpp - the main frame: its menus, tool bar, status bar and accelerators as the user
// meets them, the tray icon, the list's context menu, the About box, the document's commands and
// the end of the program while modal windows are open.
#include "console/binding/probe_binding.h"
#include "console/frame/about_dlg.h"
#include "console/frame/context_menu.h"
#include "console/frame/main_frame.h"
#include "console/kit/file_dialog.h"
#include "console/kit/hyperlink.h"
#include "console/kit/message_box.h"
#include "console/kit/tray_icon.h"
#include "console/pages/add_vigrel_dlg.h"
#include "console/store/config_record.h"
#include "console/store/config_store.h"
#include "console/view/pellimor_view.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace pellimor;

namespace {

struct MenuExpect {
    const char* title;
    QList<QPair<int, QString>> items; // (id, text); id 0 is a separator
};

// The menu bar as the administrator sees it.
const QList<MenuExpect> kMenuBar = {
    {"&Vigrel",
     {{57600, "New Website\tCtrl+N"},
      {32788, "New FTP"},
      {32789, "New POP3"},
      {32790, "New SMTP"},
      {32798, "New Terminal Services"},
      {32797, "New Telnet"},
      {32791, "New Common Port"},
      {32773, "Edit"},
      {32774, "Delete"},
      {32783, "Check immediately"},
      {32785, "View Log"},
      {0, ""},
      {57665, "E&xit"}}},
    {"Services", {{32777, "Start Vigrel Services"}, {32775, "Stop Vigrel Services"}}},
    {"&View", {{59392, "&Toolbar"}, {59393, "&Status Bar"}}},
    {"&Help", {{32796, "&Help"}, {57664, "&About Quorrane..."}}},
};

// Tool bar: (id, tool tip); id 0 is the separator.
const QList<QPair<int, QString>> kButtons = {
    {57600, "New Website Vigrel"},
    {32788, "New FTP Vigrel"},
    {32789, "New POP3 Vigrel"},
    {32790, "New SMTP Vigrel"},
    {32798, "New Terminal Services Vigrel"},
    {32797, "New Telnet Vigrel"},
    {32791, "New Common Port Vigrel"},
    {32774, "Delete"},
    {0, ""},
    {32773, "Edit"},
    {32775, "STOP"},
    {32777, "START"},
};

std::unique_ptr<CMainFrame> makeFrame(bool notificationArea) {
    return std::make_unique<CMainFrame>(std::make_unique<kit::FakeTrayIcon>(notificationArea));
}

kit::FakeTrayIcon* fakeTray(CMainFrame& frame) {
    return static_cast<kit::FakeTrayIcon*>(frame.trayIcon());
}

QMenu* menuNamed(CMainFrame& frame, const QString& title) {
    for (QAction* a : frame.menuBar()->actions())
        if (a->text() == title) return a->menu();
    return nullptr;
}

QAction* actionIn(QMenu* menu, int id) {
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->data().toInt() == id) return a;
    return nullptr;
}

QString messagePane(CMainFrame& frame) {
    return frame.pane(StatusPane::Message)->text();
}

// Counts the editor's openings; each answers Cancel.
struct EditorCount {
    int calls = 0;
    EditorCount() {
        CAddVigrelDlg::setSeam([this](VigrelRecord&) {
            ++calls;
            return 2;
        });
    }
    ~EditorCount() { CAddVigrelDlg::setSeam({}); }
};

} // namespace

class FrameTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(bindProbeModules(qEnvironmentVariable("PELLIMOR_BIN_DIR").toStdString()),
                 qPrintable(probeBindingError()));
        QVERIFY(m_dir.isValid());
        setConfigFolder(m_dir.path().toStdString());
        QCOMPARE(LoadConfigImage(), 0);
    }

    void init() {
        kit::setNextAnswer(kit::kIdOk);
        kit::takeShownMessages();
        kit::takeFileRequests();
        takeTrackedPopups();
    }

    void cleanup() {
        CPellimorDoc::setPrintSeam({});
        kit::setNextAnswer(-1);
        kit::clearNextFile();
        setNextPopupChoice(-1);
    }

    void windowIsTitledSizedAndCentred() {
        auto frame = makeFrame(true);
        QVERIFY(frame->isCreated());
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        QCOMPARE(frame->windowTitle(), QString("Quorrane"));
        QCOMPARE(frame->frameGeometry().size(), QSize(630, 580));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(frame->frameGeometry().topLeft(),
                 QPoint((screen.width() - 630) / 2, (screen.height() - 580) / 2));
        QVERIFY(frame->m_pListView);
        QCOMPARE(frame->centralWidget(), frame->m_pListView);
        QCOMPARE(fakeTray(*frame)->tip(), QString("Quorrane"));
        QVERIFY(!frame->windowIcon().isNull());
    }

    void menuBarHoldsTheFourPopupsInOrder() {
        auto frame = makeFrame(true);
        const QList<QAction*> titles = frame->menuBar()->actions();
        QCOMPARE(titles.size(), kMenuBar.size());
        for (int m = 0; m < kMenuBar.size(); ++m) {
            QCOMPARE(titles[m]->text(), QString(kMenuBar[m].title));
            const QList<QAction*> items = titles[m]->menu()->actions();
            QCOMPARE(items.size(), kMenuBar[m].items.size());
            for (int i = 0; i < items.size(); ++i) {
                const auto& [id, text] = kMenuBar[m].items[i];
                QCOMPARE(items[i]->isSeparator(), id == 0);
                if (id == 0) continue;
                QCOMPARE(items[i]->text(), text);
                QCOMPARE(items[i]->data().toInt(), id);
                QCOMPARE(items[i]->objectName(), QString("id%1").arg(id));
            }
        }
    }

    void toolBarHasElevenButtonsWithTheirTips() {
        auto frame = makeFrame(true);
        QToolBar* bar = frame->findChild<QToolBar*>("id59392");
        QVERIFY(bar);
        QCOMPARE(bar->iconSize(), QSize(29, 26));
        const QList<QAction*> actions = bar->actions();
        QCOMPARE(actions.size(), kButtons.size());
        for (int i = 0; i < actions.size(); ++i) {
            const auto& [id, tip] = kButtons[i];
            QCOMPARE(actions[i]->isSeparator(), id == 0);
            if (id == 0) continue;
            QCOMPARE(actions[i]->data().toInt(), id);
            QVERIFY(!actions[i]->icon().isNull());
            QCOMPARE(bar->widgetForAction(actions[i])->toolTip(), tip);
        }
    }

    void statusBarPanesAndPrompts() {
        auto frame = makeFrame(true);
        QStatusBar* bar = frame->findChild<QStatusBar*>("id59393");
        QVERIFY(bar);
        const char* ids[] = {"id0", "id59137", "id59138", "id59139"};
        for (const char* id : ids)
            QVERIFY2(bar->findChild<QLabel*>(id), id);
        QCOMPARE(messagePane(*frame), QString("Ready"));
        // offscreen has no keyboard indicators: the lock panes stay blank
        QCOMPARE(frame->pane(StatusPane::Caps)->text(), QString());

        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        QMenu* vigrel = menuNamed(*frame, "&Vigrel");
        vigrel->popup(frame->mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(vigrel));
        vigrel->setActiveAction(actionIn(vigrel, ID_NEW_FTP));
        QCOMPARE(messagePane(*frame), QString("New FTP Vigrel"));
        vigrel->setActiveAction(actionIn(vigrel, ID_CHECK_NOW));
        QCOMPARE(messagePane(*frame), QString());
        vigrel->setActiveAction(actionIn(vigrel, ID_APP_EXIT));
        QCOMPARE(messagePane(*frame), QString("Quit the application"));
        vigrel->close();
        QCOMPARE(messagePane(*frame), QString("Ready"));

        QToolBar* tools = frame->findChild<QToolBar*>("id59392");
        QWidget* smtp = tools->widgetForAction(tools->actions().at(3));
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(smtp, &enter);
        QCOMPARE(messagePane(*frame), QString("New SMTP Vigrel"));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(smtp, &leave);
        QCOMPARE(messagePane(*frame), QString("Ready"));
    }

    void acceleratorsReachTheirCommandsAndEditKeysDoNothing() {
        EditorCount editor;
        int prints = 0;
        CPellimorDoc::setPrintSeam([&] { ++prints; });
        auto frame = makeFrame(true);
        frame->show();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        frame->m_pListView->setFocus();

        QTest::keyClick(frame->m_pListView, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(editor.calls, 1);

        for (auto [key, mods] : {std::pair{Qt::Key_Z, Qt::ControlModifier},
                                 {Qt::Key_X, Qt::ControlModifier},
                                 {Qt::Key_C, Qt::ControlModifier},
                                 {Qt::Key_V, Qt::ControlModifier},
                                 {Qt::Key_Insert, Qt::ShiftModifier},
                                 {Qt::Key_F6, Qt::NoModifier}})
            QTest::keyClick(frame->m_pListView, key, mods);
        QCOMPARE(editor.calls, 1);
        QVERIFY(kit::takeShownMessages().isEmpty());
        QVERIFY(kit::takeFileRequests().isEmpty());

        const QString written = m_dir.filePath("doc.pellim");
        kit::setNextFile(written);
        QTest::keyClick(frame->m_pListView, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(QFile::exists(written));
        QCOMPARE(QFile(written).size(), 0);
        QList<kit::FileDialogRequest> asked = kit::takeFileRequests();
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked[0].save);

        QTest::keyClick(frame->m_pListView, Qt::Key_O, Qt::ControlModifier);
        asked = kit::takeFileRequests();
        QCOMPARE(asked.size(), 1);
        QVERIFY(!asked[0].save);
        QCOMPARE(QFile(written).size(), 0);

        QTest::keyClick(frame->m_pListView, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(prints, 1);
    }

    void acceleratorTableOfTheFrame() {
        const QList<QPair<QString, int>> expected = {
            {"Ctrl+N", 57600},    {"Ctrl+O", 57601},   {"Ctrl+S", 57603},
            {"Ctrl+P", 57607},    {"Ctrl+Z", 57643},   {"Ctrl+X", 57635},
            {"Ctrl+C", 57634},    {"Ctrl+V", 57637},   {"Alt+Backspace", 57643},
            {"Shift+Del", 57635}, {"Ctrl+Ins", 57634}, {"Shift+Ins", 57637},
            {"F6", 57680},        {"Shift+F6", 57681},
        };
        auto frame = makeFrame(true);
        QList<QPair<QString, int>> found;
        for (QAction* a : frame->actions())
            if (a->objectName().startsWith("accel")) {
                QCOMPARE(a->shortcutContext(), Qt::WindowShortcut);
                found.append({a->shortcut().toString(QKeySequence::PortableText), a->data().toInt()});
            }
        QCOMPARE(found, expected);
    }

    // Save writes an empty file where the user chooses, never over the configuration file.
    void saveRefusesTheConfigurationFile() {
        auto frame = makeFrame(true);
        const QString config = QString::fromStdString(configFilePath());
        QFile before(config);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();
        QCOMPARE(bytes.size(), 194404);

        const QString viaLink = m_dir.filePath("link-to-config");
        QVERIFY(QFile::link(config, viaLink));
        for (const QString& chosen : {config, viaLink, m_dir.path() + "/./default.dat"}) {
            kit::setNextFile(chosen);
            QVERIFY(frame->onCommand(ID_FILE_SAVE));
            QCOMPARE(kit::takeShownMessages(), QStringList{QString::fromLatin1(kSaveRefusedText)});
            QFile after(config);
            QVERIFY(after.open(QIODevice::ReadOnly));
            QCOMPARE(after.readAll(), bytes);
        }
        kit::setNextFile(QString());
        QVERIFY(frame->onCommand(ID_FILE_SAVE)); // Cancel writes nothing and tells nothing
        QVERIFY(kit::takeShownMessages().isEmpty());
    }

    void viewMenuTogglesTheBarsWithCheckMarks() {
        auto frame = makeFrame(true);
        frame->show();
        QMenu* view = menuNamed(*frame, "&View");
        QAction* toolbar = actionIn(view, ID_VIEW_TOOLBAR);
        QAction* statusbar = actionIn(view, ID_VIEW_STATUS_BAR);
        QToolBar* tools = frame->findChild<QToolBar*>("id59392");
        QStatusBar* status = frame->findChild<QStatusBar*>("id59393");
        QVERIFY(toolbar->isEnabled() && statusbar->isEnabled());
        emit view->aboutToShow();
        QVERIFY(toolbar->isChecked() && statusbar->isChecked());

        toolbar->trigger();
        emit view->aboutToShow();
        QVERIFY(tools->isHidden());
        QVERIFY(!toolbar->isChecked());
        statusbar->trigger();
        emit view->aboutToShow();
        QVERIFY(status->isHidden());
        QVERIFY(!statusbar->isChecked());
        toolbar->trigger();
        statusbar->trigger();
        emit view->aboutToShow();
        QVERIFY(!tools->isHidden() && !status->isHidden());
        QVERIFY(toolbar->isChecked() && statusbar->isChecked());
    }

    void servicesCheckMarksFollowStopAndStart() {
        auto frame = makeFrame(true);
        QMenu* services = menuNamed(*frame, "Services");
        QAction* start = actionIn(services, ID_START_SERVICES);
        QAction* stop = actionIn(services, ID_STOP_SERVICES);
        QToolBar* tools = frame->findChild<QToolBar*>("id59392");
        QAction* stopButton = tools->findChild<QAction*>("id32775");
        emit services->aboutToShow();
        QVERIFY(start->isChecked() && !stop->isChecked());
        QVERIFY(!stopButton->isChecked());

        stop->trigger();
        emit services->aboutToShow();
        QVERIFY(!start->isChecked() && stop->isChecked());
        QVERIFY(stopButton->isChecked());
        tools->findChild<QAction*>("id32777")->trigger(); // START on the tool bar
        emit services->aboutToShow();
        QVERIFY(start->isChecked() && !stop->isChecked());
        QVERIFY(!stopButton->isChecked());
    }

    void minimiseHidesToTheTrayAndDoubleClickRestores() {
        auto frame = makeFrame(true);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        frame->showMinimized();
        QCoreApplication::sendPostedEvents(frame.get());
        QVERIFY(frame->isHidden());
        QVERIFY(frame->hiddenToTray());

        fakeTray(*frame)->mouse(kit::TrayMouse::LeftClick); // a single click does nothing
        QVERIFY(frame->isHidden());
        fakeTray(*frame)->mouse(kit::TrayMouse::DoubleClick);
        QVERIFY(frame->isVisible());
        QVERIFY(!frame->isMinimized());
        QVERIFY(!frame->hiddenToTray());
    }

    void withoutNotificationAreaMinimiseStaysMinimised() {
        auto frame = makeFrame(false);
        QVERIFY(frame->isCreated()); // starts without the icon
        QVERIFY(!frame->trayIcon()->isShown());
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        frame->showMinimized();
        QCoreApplication::sendPostedEvents(frame.get());
        QVERIFY(!frame->isHidden());
        QVERIFY(frame->isMinimized());
        QVERIFY(!frame->hiddenToTray());
    }

    // A notification area that appears after the start gets the icon, found by the periodic look
    // or by the next minimise; from then a minimise hides to the tray.
    void lateNotificationAreaGetsTheIcon_data() {
        QTest::addColumn<bool>("waitForTheLook");
        QTest::newRow("periodic look") << true;
        QTest::newRow("at the minimise") << false;
    }

    void lateNotificationAreaGetsTheIcon() {
        QFETCH(bool, waitForTheLook);
        auto frame = makeFrame(false);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        QVERIFY(!frame->trayIcon()->isShown());
        fakeTray(*frame)->setAreaExists(true);
        if (waitForTheLook) {
            QTRY_VERIFY_WITH_TIMEOUT(frame->trayIcon()->isShown(), 10 * kit::kTrayRetryMs);
            QCOMPARE(fakeTray(*frame)->tip(), QString("Quorrane"));
        } else {
            QVERIFY(!frame->trayIcon()->isShown()); // no event loop ran since the area appeared
        }
        frame->showMinimized();
        QCoreApplication::sendPostedEvents(frame.get());
        QVERIFY(frame->trayIcon()->isShown());
        QVERIFY(frame->isHidden());
        QVERIFY(frame->hiddenToTray());
        fakeTray(*frame)->mouse(kit::TrayMouse::DoubleClick);
        QVERIFY(frame->isVisible());
    }

    void trayMenuRestoresAndExits() {
        auto frame = makeFrame(true);
        QSignalSpy closed(frame.get(), &CMainFrame::closed);
        frame->show();
        frame->showMinimized();
        QCoreApplication::sendPostedEvents(frame.get());
        QVERIFY(frame->isHidden());

        setNextPopupChoice(0); // clicked elsewhere
        fakeTray(*frame)->mouse(kit::TrayMouse::RightClick);
        QCoreApplication::sendPostedEvents(frame.get());
        QVERIFY(frame->isHidden());
        QList<TrackedPopup> shown = takeTrackedPopups();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].texts, (QStringList{"&Restore", "&Exit"}));
        QCOMPARE(shown[0].ids, (QList<int>{ID_RESTORE, ID_APP_EXIT}));

        setNextPopupChoice(ID_RESTORE);
        fakeTray(*frame)->mouse(kit::TrayMouse::RightClick);
        QCoreApplication::sendPostedEvents(frame.get());
        QVERIFY(frame->isVisible() && !frame->isMinimized());

        frame->showMinimized();
        QCoreApplication::sendPostedEvents(frame.get());
        QVERIFY(frame->isHidden());
        setNextPopupChoice(ID_APP_EXIT); // also while hidden
        fakeTray(*frame)->mouse(kit::TrayMouse::RightClick);
        QCOMPARE(closed.count(), 0); // posted, not run inside the tray's handler
        QCoreApplication::sendPostedEvents(frame.get());
        QCOMPARE(closed.count(), 1);
    }

    void closeBoxEndsTheProgram() {
        auto frame = makeFrame(true);
        QSignalSpy closed(frame.get(), &CMainFrame::closed);
        frame->show();
        QVERIFY(frame->close());
        QCOMPARE(closed.count(), 1);
        QVERIFY(!frame->hiddenToTray());
    }

    // Exit from the tray while a message box, or a dialog with a box over it, is open: they close
    // as Cancel, the handlers that opened them return, and the frame ends.
    void exitFromTrayClosesOpenModalWindows() {
        kit::setNextAnswer(-1);
        auto frame = makeFrame(true);
        QSignalSpy closed(frame.get(), &CMainFrame::closed);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        setNextPopupChoice(ID_APP_EXIT);

        QTimer::singleShot(0, frame.get(), [&] { fakeTray(*frame)->mouse(kit::TrayMouse::RightClick); });
        const int boxAnswer =
            kit::messageBox(frame.get(), "Warning over the frame", kit::kIconWarning, kit::kButtonsOkCancel);
        QCOMPARE(boxAnswer, int(kit::kIdCancel));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!QApplication::activeModalWidget());

        frame->show();
        QDialog dialog(frame.get());
        int inner = -1;
        QTimer::singleShot(0, &dialog, [&] {
            QTimer::singleShot(0, frame.get(), [&] { fakeTray(*frame)->mouse(kit::TrayMouse::RightClick); });
            inner = kit::messageBox(&dialog, "A box over a dialog");
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(inner, int(kit::kIdOk)); // a box with only OK closes through it
        QCoreApplication::sendPostedEvents();
        QCOMPARE(closed.count(), 2);

        // a dialog hidden with the frame in the tray
        frame->show();
        QDialog editor(frame.get());
        bool hiddenWithFrame = false;
        QTimer::singleShot(0, &editor, [&] {
            frame->showMinimized();
            QCoreApplication::sendPostedEvents(frame.get());
            hiddenWithFrame = frame->isHidden() && editor.isHidden();
            fakeTray(*frame)->mouse(kit::TrayMouse::RightClick);
        });
        QCOMPARE(editor.exec(), int(QDialog::Rejected));
        QVERIFY(hiddenWithFrame);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(closed.count(), 3);
    }

    void raiseRequestShowsTheHiddenWindow() {
        auto frame = makeFrame(true);
        frame->show();
        frame->showMinimized();
        QCoreApplication::sendPostedEvents(frame.get());
        QVERIFY(frame->isHidden());
        frame->raiseRequest();
        QVERIFY(frame->isVisible() && !frame->isMinimized());
    }

    void listContextMenuRoutesItsCommands() {
        EditorCount editor;
        auto frame = makeFrame(true);
        frame->show();
        CPellimorView* view = frame->m_pListView;
        QVERIFY(view && view->onContextMenu);

        setNextPopupChoice(ID_FILE_NEW);
        view->onContextMenu(QPoint(120, 90));
        QCOMPARE(editor.calls, 1);
        QList<TrackedPopup> shown = takeTrackedPopups();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].pos, QPoint(120, 90));
        QCOMPARE(shown[0].texts, (QStringList{"New Website", "Edit Website", "Delete Website",
                                              "Check immediately", "View Log"}));
        QCOMPARE(shown[0].ids,
                 (QList<int>{ID_FILE_NEW, ID_EDIT_VIGREL, ID_DELETE_VIGREL, ID_CHECK_NOW, ID_VIEW_LOG}));

        setNextPopupChoice(ID_EDIT_VIGREL); // no row selected: nothing happens
        view->onContextMenu(QPoint(-1, -1));
        QCOMPARE(editor.calls, 1);
        shown = takeTrackedPopups();
        QCOMPARE(shown[0].pos, view->screen()->geometry().topLeft()); // from the keyboard
        QVERIFY(kit::takeShownMessages().isEmpty());

        // a real pop-up: it opens at the point and closes with Escape choosing nothing
        setNextPopupChoice(-1);
        QTimer::singleShot(0, frame.get(), [] {
            if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
        });
        view->onContextMenu(frame->mapToGlobal(QPoint(40, 80)));
        QCOMPARE(editor.calls, 1);
    }

    void aboutBoxShowsVersionAndLinks() {
        auto frame = makeFrame(true);
        frame->show();
        QString caption;
        QString mail, mailTarget, web, webTarget;
        QTimer::singleShot(0, frame.get(), [&] {
            auto* dlg = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
            if (!dlg) return;
            caption = dlg->windowTitle();
            mail = dlg->m_mailLink->text();
            mailTarget = dlg->m_mailLink->target();
            web = dlg->m_webLink->text();
            webTarget = dlg->m_webLink->target();
            QVERIFY(dlg->findChild<kit::HyperLink*>("id1007") == dlg->m_mailLink);
            QVERIFY(dlg->findChild<kit::HyperLink*>("id1008") == dlg->m_webLink);
            QTest::mouseClick(dlg->findChild<QPushButton*>("id1"), Qt::LeftButton);
        });
        QAction* about = actionIn(menuNamed(*frame, "&Help"), ID_APP_ABOUT);
        QVERIFY(about && about->isEnabled());
        about->trigger();
        QCOMPARE(caption, QString("About Quorrane"));
        QCOMPARE(mail, QString(kSupportMail.text));
        QCOMPARE(mailTarget, QString("mailto:") + kSupportMail.text);
        QCOMPARE(web, QString(kWebSite.text));
        QVERIFY(webTarget.startsWith("https://"));
        QVERIFY(!QApplication::activeModalWidget());

        CAboutDlg dlg;
        const kit::DialogUnits du(kit::templateFont(aboutTemplate()));
        QCOMPARE(dlg.size(), du.toPixels(222, 148));
        QCOMPARE(dlg.findChild<QLabel*>("static1")->text(), QString("Quorrane Version 2.0"));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(FrameTest)
#include "frame_test.moc"
