// notify_test.cpp - engine notifications against the rows' columns, beeps and warning boxes.
#include "view_fake_probe.h"

#include "console/binding/notify_slots.h"
#include "console/binding/qt_message_target.h"
#include "console/kit/beep.h"
#include "console/kit/message_box.h"
#include "console/store/config_record.h"
#include "console/store/record_text.h"
#include "console/view/pellimor_view.h"
#include "probe/point_args.h"
#include "sondel/points.h"

#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <cctype>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace pellimor;

namespace {

// A script of what a point's worker does and when the console gets to its messages:
//   C  the point's check begins (checking set, result 0)
//   Rn the check ends with result n (checking cleared)
//   B  begin message posted      E  end message posted
//   .  the console handles what was posted
//   X  the item is deleted (RemovePoint; its point destroyed)
//   N  a new item is registered and gets the same slot, its point named "newer"
//   Z  an end message for an empty slot, and for slots 1024 and -1
struct NotifyCase {
    const char* what;
    const char* script;
    const char* state;   // "State" of the item's row at the end
    const char* message; // "Message"
    int beeps;
    QStringList boxes;
};

const NotifyCase kNotifyCases[] = {
    {"begin", "C B .", "Checking", "", 0, {}},
    {"pass", "C B . R0 E .", "OK", "", 0, {}},
    {"fail with a text", "C B . R14 E .", "Error!", "Domain error", 1, {"item Domain error"}},
    {"fail without a text", "C B . R25 E .", "Error!", "", 1, {"item "}},
    {"late begin", "C B R14 E .", "Error!", "Domain error", 1, {"item Domain error"}},
    {"double end, the first while checking", "C B . E . R20 E .", "Error!", "Connect error", 1,
     {"item Connect error"}},
    {"double end, both late", "C B R20 E E .", "Error!", "Connect error", 1, {"item Connect error"}},
    {"two failed checks", "C B . R14 E . C B . R9 E .", "Error!", "Time out", 2,
     {"item Domain error", "item Time out"}},
    {"second failure handled late", "C B R14 E . C B R9 E .", "Error!", "Time out", 2,
     {"item Domain error", "item Time out"}},
    {"failure then pass keeps the text", "C B R14 E . C B R0 E .", "OK", "Domain error", 1, {"item Domain error"}},
    {"empty slot and slots out of range", "Z .", "", "", 0, {}},
    {"deleted before handled", "C B R14 E X .", "", "", 0, {}},
    {"reused slot: the old point's messages are dropped", "C B R14 E X N .", "", "", 0, {}},
    {"reused slot: the new point's messages count", "C B R14 E X N . C B R22 E .", "Error!", "Connect reseted", 1,
     {"newer Connect reseted"}},
};

constexpr int32_t kKind = KIND_FTP;
constexpr uint32_t kMsg = WM_FTP_NOTIFY;

sondel::PointArgs pointArgs(const char* name) {
    sondel::PointArgs a;
    a.name = name;
    a.host = "127.0.0.1";
    a.checkSeconds = 60;
    a.logFile = "/dev/null";
    return a;
}

void setRecord(int i, int32_t kind, const char* name, bool beep, bool warn) {
    VigrelRecord& r = g_ConfigImage.records[i];
    r = VigrelRecord{};
    r.nKind = kind;
    copyField(r.szName, name);
    copyField(r.szHost, "127.0.0.1");
    r.nInterval = 1;
    r.bBeep = beep;
    r.bWarnMessage = warn;
}

} // namespace

// Records the slots of the engine messages it receives, in order.
class MessageRecorder : public QObject {
public:
    std::vector<intptr_t> received;

protected:
    bool event(QEvent* e) override {
        if (e->type() != NotifyEvent::eventType()) return QObject::event(e);
        received.push_back(static_cast<const NotifyEvent*>(e)->lParam);
        return true;
    }
};

class NotifyTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> m_window;
    CPellimorView* m_view = nullptr;
    std::vector<std::unique_ptr<CFtpPoint>> m_ftp;
    std::vector<std::unique_ptr<CPop3Point>> m_pop3;

    // Puts a real point of the record's kind in the slot the record was registered at.
    template <class Point>
    Point* place(std::vector<std::unique_ptr<Point>>& owner, const VigrelRecord& rec, const char* name) {
        owner.push_back(std::make_unique<Point>(pointArgs(name)));
        fakeprobe::probe().tables[rec.nKind][rec.nPointIndex] = owner.back().get();
        return owner.back().get();
    }

    // One item, record 0, with its row and its point; returns the point.
    CFtpPoint* oneItem(bool beep, bool warn) {
        setRecord(0, kKind, "item", beep, warn);
        g_ConfigImage.nCount = 1;
        m_view->OnInitialUpdate();
        return place(m_ftp, g_ConfigImage.records[0], "item");
    }

    // Records 0 and 1, named first and second, that warn on failure (with real boxes), with
    // their rows and points.
    std::pair<CFtpPoint*, CFtpPoint*> twoWarningItems(const char* first, const char* second) {
        kit::setNextAnswer(-1);
        setRecord(0, kKind, first, false, true);
        setRecord(1, kKind, second, false, true);
        g_ConfigImage.nCount = 2;
        m_view->OnInitialUpdate();
        return {place(m_ftp, g_ConfigImage.records[0], first), place(m_ftp, g_ConfigImage.records[1], second)};
    }

    QTreeWidgetItem* row(int i) { return m_view->topLevelItem(i); }
    static QStringList openBoxTexts() {
        QStringList texts;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) texts << box->text();
        return texts;
    }
    void deliver() { notifyTarget().deliverPending(); }

    // Runs a script against record 0, whose point is `p`.
    void run(const char* script, CFtpPoint*& p) {
        VigrelRecord& rec = g_ConfigImage.records[0];
        for (const char* s = script; *s; ++s) {
            const intptr_t slot = rec.nPointIndex;
            switch (*s) {
            case 'C':
                p->m_nResult.store(0);
                p->m_bState.fetch_or(p->m_checkingBit);
                break;
            case 'R':
                p->m_nResult.store(static_cast<uint8_t>(std::strtol(s + 1, nullptr, 10)));
                p->m_bState.fetch_and(static_cast<uint8_t>(~p->m_checkingBit));
                while (std::isdigit(static_cast<unsigned char>(s[1]))) ++s;
                break;
            case 'B': notifyTarget().post(kMsg, NOTIFY_BEGIN, slot); break;
            case 'E': notifyTarget().post(kMsg, NOTIFY_END, slot); break;
            case '.': deliver(); break;
            case 'X':
                QCOMPARE(unregisterVigrel(rec), 0);
                m_ftp.clear(); // the engine destroys the point
                p = nullptr;
                break;
            case 'N':
                setRecord(0, kKind, "newer", true, true);
                QCOMPARE(registerVigrel(rec), 0);
                p = place(m_ftp, rec, "newer");
                break;
            case 'Z':
                notifyTarget().post(kMsg, NOTIFY_END, 5);
                notifyTarget().post(kMsg, NOTIFY_END, kPointSlots);
                notifyTarget().post(kMsg, NOTIFY_END, -1);
                break;
            case ' ': break;
            default: QFAIL("unknown script step");
            }
        }
    }

private slots:
    void initTestCase() { kit::setBeepMuted(true); }

    void init() {
        fakeprobe::reset();
        QVERIFY(fakeprobe::bind(&notifyTarget()));
        m_window = std::make_unique<QWidget>();
        m_view = new CPellimorView(m_window.get());
        notifyTarget().setReceiver(m_view);
        kit::setNextAnswer(kit::kIdOk);
        kit::takeShownMessages();
        kit::takeBeepCount();
    }

    void cleanup() {
        m_window.reset();
        m_ftp.clear();
        m_pop3.clear();
        g_ConfigImage = ConfigImage{};
        kit::setNextAnswer(-1);
    }

    void scriptsShowAsTabled() {
        for (const NotifyCase& c : kNotifyCases) {
            cleanup();
            init();
            CFtpPoint* p = oneItem(true, true);
            run(c.script, p);
            QVERIFY2(row(0)->text(CPellimorView::kColumnState) == c.state, c.what);
            QVERIFY2(row(0)->text(CPellimorView::kColumnMessage) == c.message, c.what);
            QVERIFY2(kit::takeBeepCount() == c.beeps, c.what);
            QVERIFY2(kit::takeShownMessages() == c.boxes, c.what);
        }
    }

    void switchesChooseBeepAndBox() {
        struct Row {
            bool beep, warn;
            int beeps, boxes;
        };
        for (const Row& r : {Row{false, false, 0, 0}, Row{true, false, 1, 0}, Row{false, true, 0, 1}}) {
            cleanup();
            init();
            CFtpPoint* p = oneItem(r.beep, r.warn);
            run("C B R14 E .", p);
            QCOMPARE(row(0)->text(CPellimorView::kColumnState), QString("Error!"));
            QCOMPARE(kit::takeBeepCount(), r.beeps);
            QCOMPARE(kit::takeShownMessages().size(), r.boxes);
        }
    }

    void aNotificationShowsOnlyInItsOwnRow() {
        // Two items of one name, of two kinds, and a third of the first kind: all at slot 0 or 1.
        setRecord(0, KIND_FTP, "twin", false, false);
        setRecord(1, KIND_POP3, "twin", false, false);
        setRecord(2, KIND_FTP, "twin", false, false);
        g_ConfigImage.nCount = 3;
        m_view->OnInitialUpdate();
        CFtpPoint* ftp = place(m_ftp, g_ConfigImage.records[0], "twin");
        place(m_pop3, g_ConfigImage.records[1], "twin");
        place(m_ftp, g_ConfigImage.records[2], "twin");
        QCOMPARE(g_ConfigImage.records[1].nPointIndex, 0);
        QCOMPARE(g_ConfigImage.records[2].nPointIndex, 1);

        run("C B R31 E .", ftp);
        QCOMPARE(row(0)->text(CPellimorView::kColumnState), QString("Error!"));
        QCOMPARE(row(1)->text(CPellimorView::kColumnState), QString());
        QCOMPARE(row(2)->text(CPellimorView::kColumnState), QString());
    }

    // While an item's box is open, its further messages are handled inside the box's loop:
    // they update the row and open no second box.
    void furtherMessagesWhileTheBoxIsOpenAddNoBox_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");
        QTest::newRow("the same check ends again") << "E ." << "Domain error";
        QTest::newRow("a further check fails") << "C B R9 E ." << "Time out";
    }
    void furtherMessagesWhileTheBoxIsOpenAddNoBox() {
        QFETCH(QString, script);
        QFETCH(QString, message);
        kit::setNextAnswer(-1);
        CFtpPoint* p = oneItem(false, true);
        bool sawBox = false;
        const QByteArray steps = script.toLatin1();
        QTimer::singleShot(0, m_view, [&] {
            sawBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
            QTimer::singleShot(0, m_view, &kit::closeOpenMessageBoxes); // closes a second box, were one open
            run(steps.constData(), p); // handled inside the box's own loop
            kit::closeOpenMessageBoxes();
        });
        run("C B R14 E .", p);
        QVERIFY(sawBox);
        QCOMPARE(kit::takeShownMessages(), QStringList{"item Domain error"});
        QCOMPARE(row(0)->text(CPellimorView::kColumnState), QString("Error!"));
        QCOMPARE(row(0)->text(CPellimorView::kColumnMessage), message);
    }

    // Two items fail together: the second one's row and box come while the first one's box is
    // still open, through the box's own event loop.
    void aBatchGoesOnWhileAWarningBoxIsOpen() {
        const auto [a, b] = twoWarningItems("a", "b");
        a->m_nResult.store(14);
        b->m_nResult.store(14);

        bool bShownWhileAOpen = false;
        int ticks = 0;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, m_view, [&] {
            if (!bShownWhileAOpen && row(1)->text(CPellimorView::kColumnState) == "Error!")
                bShownWhileAOpen = openBoxTexts().contains("a Domain error");
            if (bShownWhileAOpen || ++ticks > 500) kit::closeOpenMessageBoxes(); // a generous bound
        });
        poll.start();
        notifyTarget().post(kMsg, NOTIFY_END, g_ConfigImage.records[0].nPointIndex);
        notifyTarget().post(kMsg, NOTIFY_END, g_ConfigImage.records[1].nPointIndex);
        // Delivered by the target's own timer; the boxes' loops run inside this wait.
        QTRY_VERIFY_WITH_TIMEOUT(row(1)->text(CPellimorView::kColumnState) == "Error!", 30000);
        poll.stop();
        QVERIFY(bShownWhileAOpen);
        QCOMPARE(kit::takeShownMessages(), (QStringList{"a Domain error", "b Domain error"}));
    }

    // However many items fail in one batch, one beep; the next batch may beep again.
    void aBatchOfFailuresBeepsOnce() {
        constexpr int kItems = 4;
        for (int i = 0; i < kItems; ++i) setRecord(i, kKind, "item", true, false);
        g_ConfigImage.nCount = kItems;
        m_view->OnInitialUpdate();
        const auto failAll = [&](uint8_t result) {
            for (int i = 0; i < kItems; ++i) {
                fakeprobe::probe().tables[kKind][i] = nullptr;
                place(m_ftp, g_ConfigImage.records[i], "item")->m_nResult.store(result);
                notifyTarget().post(kMsg, NOTIFY_BEGIN, g_ConfigImage.records[i].nPointIndex);
                notifyTarget().post(kMsg, NOTIFY_END, g_ConfigImage.records[i].nPointIndex);
            }
            deliver();
        };
        failAll(14);
        for (int i = 0; i < kItems; ++i) QCOMPARE(row(i)->text(CPellimorView::kColumnState), QString("Error!"));
        QCOMPARE(kit::takeBeepCount(), 1);
        failAll(9);
        QCOMPARE(row(kItems - 1)->text(CPellimorView::kColumnMessage), QString("Time out"));
        QCOMPARE(kit::takeBeepCount(), 1);
    }

    // The slot's point is replaced while the box is open, and another row now belongs to that
    // slot: the handler stops, and the old result reaches neither that row nor a box.
    void aPointReplacedWhileItsBoxIsOpenStopsTheHandler() {
        CFtpPoint* p = twoWarningItems("a", "c").first;
        VigrelRecord& a = g_ConfigImage.records[0];
        VigrelRecord& c = g_ConfigImage.records[1];
        QCOMPARE(c.nPointIndex, 1);
        QTimer::singleShot(0, m_view, [&] {
            QCOMPARE(unregisterVigrel(a), 0);
            QCOMPARE(unregisterVigrel(c), 0);
            QCOMPARE(registerVigrel(c), 0); // c now holds a's old slot
            place(m_ftp, c, "c");
            kit::closeOpenMessageBoxes();
            QTimer::singleShot(0, m_view, &kit::closeOpenMessageBoxes); // closes a second box, were one open
        });
        run("C B R14 E .", p);
        QCOMPARE(kit::takeShownMessages(), QStringList{"a Domain error"});
        QCOMPARE(row(1)->text(CPellimorView::kColumnState), QString());
        QCOMPARE(row(1)->text(CPellimorView::kColumnMessage), QString());
    }

    // Messages posted by workers reach the receiver through the event loop, all and in order,
    // none before the loop runs; after close() nothing more is queued.
    void postsFromWorkersArriveInOrder() {
        MessageRecorder recorder;
        notifyTarget().setReceiver(&recorder);
        std::thread worker([] {
            for (intptr_t slot = 0; slot < 200; ++slot) notifyTarget().post(kMsg, NOTIFY_END, slot);
        });
        worker.join();
        QVERIFY(recorder.received.empty());
        QTRY_COMPARE_WITH_TIMEOUT(recorder.received.size(), size_t{200}, 10000);
        for (intptr_t slot = 0; slot < 200; ++slot) QCOMPARE(recorder.received[size_t(slot)], slot);
        notifyTarget().forgetReceiver(&recorder);
        QVERIFY(!notifyTarget().post(kMsg, NOTIFY_END, 0));
    }

    void aViewDestroyedWhileItsBoxIsOpenIsNotTouchedAgain() {
        kit::setNextAnswer(-1);
        CFtpPoint* p = oneItem(false, true);
        QTimer::singleShot(0, m_window.get(), [&] {
            delete m_view;
            kit::closeOpenMessageBoxes();
        });
        notifyTarget().post(kMsg, NOTIFY_BEGIN, 0);
        p->m_nResult.store(14);
        notifyTarget().deliverPending();
        QCOMPARE(kit::takeShownMessages().size(), 1);
        QVERIFY(!notifyTarget().post(kMsg, NOTIFY_END, 0)); // no receiver any more
        m_view = nullptr;
    }

    // Shutdown: after close() no post is taken and nothing queued before is delivered, though
    // a receiver is set. Closing is for good, so this runs last.
    void aClosedTargetDropsEveryPost() {
        MessageRecorder recorder;
        notifyTarget().setReceiver(&recorder);
        QVERIFY(notifyTarget().post(kMsg, NOTIFY_END, 1));
        notifyTarget().close();
        QVERIFY(!notifyTarget().post(kMsg, NOTIFY_END, 2));
        notifyTarget().setReceiver(&recorder);
        QVERIFY(!notifyTarget().post(kMsg, NOTIFY_END, 3));
        deliver();
        QTest::qWait(3 * QtMessageTarget::kBatchMs);
        QVERIFY(recorder.received.empty());
        notifyTarget().forgetReceiver(&recorder);
    }
};

QTEST_MAIN(NotifyTest)
#include "notify_test.moc"
