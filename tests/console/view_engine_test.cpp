// view_engine_test.cpp - the list on the real engine: TCP-port items on loopback show their state.
#include "console/binding/probe_binding.h"
#include "console/binding/qt_message_target.h"
#include "console/kit/beep.h"
#include "console/kit/message_box.h"
#include "console/store/config_record.h"
#include "console/store/record_text.h"
#include "console/view/pellimor_view.h"
#include "sondel/points.h"
#include "support/files.h"
#include "support/net_util.h"

#include <QtTest>

using namespace pellimor;

namespace {

// Upper bound for each QTRY wait below, long enough for the engine's first check of a loopback
// port to reach the list.
constexpr int kWaitMs = 20000;

// Appends at nCount and post-increments it, so records land in call order and the list rows follow
// that order. The record is value-initialised first so nothing from an earlier test survives. A
// warn of true sets both the message and the beep. Minutes of 0 is the case the engine refuses, as
// the third record shows.
void addPortRecord(const char* name, uint16_t port, uint32_t minutes, bool warn, const std::string& log) {
    VigrelRecord& r = g_ConfigImage.records[g_ConfigImage.nCount++];
    r = VigrelRecord{};
    r.nKind = KIND_PORT;
    copyField(r.szName, name);
    copyField(r.szHost, "127.0.0.1");
    r.wPort = port;
    r.nInterval = minutes;
    r.nMailInterval = 20;
    r.nRunInterval = 20;
    r.bWarnMessage = warn;
    r.bBeep = warn;
    r.bLogFile = 1;
    copyField(r.szLogFile, log.c_str());
}

// Returns the engine's point object for a record, or nullptr when readPointState reports no state;
// the test uses the nullptr case to see that unregistering removed the point.
const CAllPoint* portPoint(const VigrelRecord& rec) {
    PointState st;
    return readPointState(rec.nKind, rec.nPointIndex, &st) ? static_cast<const CAllPoint*>(st.identity) : nullptr;
}

} // namespace

class ViewEngineTest : public QObject {
    Q_OBJECT
private slots:
    // Binds the real probe modules from the folder in PELLIMOR_BIN_DIR. Beeps are muted and every
    // message box is answered with OK so that alarms do not block.
    void portItemsShowOkAndError() {
        const char* bin = std::getenv("PELLIMOR_BIN_DIR");
        QVERIFY2(bin, "PELLIMOR_BIN_DIR names the folder of libsondel.so");
        QVERIFY2(bindProbeModules(bin), qPrintable(probeBindingError()));
        kit::setBeepMuted(true);
        kit::setNextAnswer(kit::kIdOk);

        // Three records: one on a listening port, one on a port with nothing behind it, and one
        // with interval 0 on the open port.
        testsupport::TempDir dir;
        testsupport::Listener open;
        testsupport::ClosedPort closed;
        QVERIFY(open.fd() >= 0);
        addPortRecord("open", open.port(), 1, false, dir.file("open.log"));
        addPortRecord("closed", closed.port(), 1, true, dir.file("closed.log"));
        addPortRecord("never", open.port(), 0, true, dir.file("never.log"));

        CPellimorView view;
        QCOMPARE(view.OnCreate(), 0);
        view.OnInitialUpdate();
        // OnInitialUpdate registers each record; the first two get a slot index of 0 or more,
        // while the zero-interval record keeps ADDPOINT_BAD_INTERVAL.
        QVERIFY(g_ConfigImage.records[0].nPointIndex >= 0);
        QVERIFY(g_ConfigImage.records[1].nPointIndex >= 0);
        QCOMPARE(g_ConfigImage.records[2].nPointIndex, int32_t{ADDPOINT_BAD_INTERVAL});

        // Column 1 holds the state text; these rows turn only after the engine's asynchronous
        // check posts back.
        QTRY_COMPARE_WITH_TIMEOUT(view.topLevelItem(0)->text(1), QString("OK"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(view.topLevelItem(1)->text(1), QString("Error!"), kWaitMs);
        QCOMPARE(view.topLevelItem(1)->text(2), QString()); // 31 has no text of its own
        // Only the closed record has warn set, so exactly one message and one beep come out; the
        // open record alarms neither way.
        QCOMPARE(kit::takeShownMessages(), QStringList{"closed "});
        QCOMPARE(kit::takeBeepCount(), 1);

        // The point methods are the engine's own: pause, resume, and a check at once.
        const VigrelRecord& failing = g_ConfigImage.records[1];
        QVERIFY(portPoint(failing));
        // Stop and Start flip the engine point's m_bPaused, read straight from the object that
        // portPoint returns.
        QCOMPARE(commandVigrel(failing, PointCommand::Stop), 0);
        QCOMPARE(portPoint(failing)->m_bPaused.load(), uint8_t{1});
        QCOMPARE(commandVigrel(failing, PointCommand::Start), 0);
        QCOMPARE(portPoint(failing)->m_bPaused.load(), uint8_t{0});
        QCOMPARE(commandVigrel(failing, PointCommand::CheckNow), 0);
        QStringList shown;
        // Each poll appends whatever messages were taken to shown, so a message taken in an
        // earlier poll still counts toward the size of 1.
        QTRY_COMPARE_WITH_TIMEOUT((shown += kit::takeShownMessages()).size(), 1, kWaitMs);
        QCOMPARE(shown, QStringList{"closed "}); // the new failed check alarms once

        // The never-registered record has no state text.
        QCOMPARE(view.topLevelItem(2)->text(1), QString());
        // Only the first two records hold points; the third has none to unregister.
        for (uint32_t i = 0; i < 2; ++i) QCOMPARE(unregisterVigrel(g_ConfigImage.records[i]), 0);
        QVERIFY(!portPoint(failing));
        kit::setNextAnswer(-1);
    }
};

QTEST_MAIN(ViewEngineTest)
#include "view_engine_test.moc"
