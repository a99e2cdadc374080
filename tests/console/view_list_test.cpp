// view_list_test.cpp - the list's columns, rows and row helpers, over recording module tables.
#include "view_fake_probe.h"

#include "console/binding/qt_message_target.h"
#include "console/store/config_record.h"
#include "console/store/record_text.h"
#include "console/view/pellimor_view.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace pellimor;

namespace {

// Appends a record to the global image at index nCount and bumps the count, so the n-th call fills
// record n-1. The reset clears whatever an earlier test left in that slot, and every record gets
// the loopback host and an interval of 10.
void addRecord(int32_t kind, const char* name) {
    VigrelRecord& r = g_ConfigImage.records[g_ConfigImage.nCount++];
    r = VigrelRecord{};
    r.nKind = kind;
    copyField(r.szName, name);
    copyField(r.szHost, "127.0.0.1");
    r.nInterval = 10;
}

// Reads column 0 of each top-level row, top to bottom, which holds the record name.
QStringList names(const QTreeWidget& view) {
    QStringList out;
    for (int i = 0; i < view.topLevelItemCount(); ++i) out << view.topLevelItem(i)->text(0);
    return out;
}

// Collects the record index each row stores under kRecordRole, so tests can check that row i still
// points at record i.
QList<int> recordIndexes(const QTreeWidget& view) {
    QList<int> out;
    for (int i = 0; i < view.topLevelItemCount(); ++i)
        out << view.topLevelItem(i)->data(0, CPellimorView::kRecordRole).toInt();
    return out;
}

} // namespace

class ViewListTest : public QObject {
    Q_OBJECT
    struct Target : platform::MessageTarget {
        // Refuses every message; it exists so fakeprobe::bind has a target.
        bool post(uint32_t, uintptr_t, intptr_t) override { return false; }
    } m_target;
    std::unique_ptr<CPellimorView> m_view;

private slots:
    // Qt Test runs this before each test function, so no record, registration or command carries
    // over from the previous test.
    void init() {
        fakeprobe::reset();
        QVERIFY(fakeprobe::bind(&m_target));
        g_ConfigImage = ConfigImage{};
        m_view = std::make_unique<CPellimorView>();
        QCOMPARE(m_view->OnCreate(), 0); // bound already: nothing is loaded again
        m_view->resize(630, 400);
    }
    void cleanup() { m_view.reset(); }

    void anEmptyConfigurationGivesTheColumnsAndNoRow() {
        m_view->OnInitialUpdate();
        QCOMPARE(m_view->columnCount(), 3);
        const QStringList titles = {m_view->headerItem()->text(0), m_view->headerItem()->text(1),
                                    m_view->headerItem()->text(2)};
        QCOMPARE(titles, (QStringList{"Name", "State", "Message"}));
        // The three widths add to 590, which fits the 630-pixel width set in init.
        QCOMPARE(m_view->columnWidth(0), 120);
        QCOMPARE(m_view->columnWidth(1), 100);
        QCOMPARE(m_view->columnWidth(2), 370);
        QCOMPARE(m_view->topLevelItemCount(), 0);
        QVERIFY(fakeprobe::probe().added.empty());
        QVERIFY(!m_view->rootIsDecorated());
        QVERIFY(!m_view->isSortingEnabled());
        QCOMPARE(m_view->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(m_view->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(m_view->objectName(), QString("id59648"));
    }

    void rowsShowRecordsInOrderAndEachIsRegisteredOnce() {
        addRecord(KIND_PORT, "alpha");
        addRecord(KIND_WEBSITE, "beta");
        addRecord(7, "damaged");
        addRecord(KIND_PORT, "gamma");
        m_view->OnInitialUpdate();
        m_view->OnInitialUpdate(); // a second initial update adds nothing
        QCOMPARE(m_view->columnCount(), 3);
        QCOMPARE(names(*m_view), (QStringList{"alpha", "beta", "damaged", "gamma"}));
        QCOMPARE(recordIndexes(*m_view), (QList<int>{0, 1, 2, 3}));
        // Only three of the four records are registered. The record of kind 7 still gets a row but
        // has point index -1, while the others are numbered from 0 within their kind: beta is 0
        // among websites, and gamma is 1 after alpha among ports.
        QCOMPARE(fakeprobe::probe().added.size(), size_t{3});
        QCOMPARE(g_ConfigImage.records[0].nPointIndex, 0);
        QCOMPARE(g_ConfigImage.records[1].nPointIndex, 0);
        QCOMPARE(g_ConfigImage.records[2].nPointIndex, -1);
        QCOMPARE(g_ConfigImage.records[3].nPointIndex, 1);
        for (int i = 0; i < 4; ++i) QCOMPARE(m_view->topLevelItem(i)->text(1), QString());
    }

    void rowHelpersKeepRowIShowingRecordI() {
        addRecord(KIND_PORT, "a");
        addRecord(KIND_PORT, "b");
        addRecord(KIND_PORT, "c");
        m_view->OnInitialUpdate();
        addRecord(KIND_POP3, "d");
        // appendRow takes a record index, so record 3 is added to the image first and the new row
        // reads its name from there.
        m_view->appendRow(3);
        copyField(g_ConfigImage.records[1].szName, "B");
        // setRowName copies the record's current name into the row, so the edited B shows only
        // after this call.
        m_view->setRowName(1);
        QCOMPARE(names(*m_view), (QStringList{"a", "B", "c", "d"}));
        m_view->removeRowAt(1);
        QCOMPARE(names(*m_view), (QStringList{"a", "c", "d"}));
        // Removing row 1 renumbers the rows after it, so c and d now carry record indexes 1 and 2
        // instead of 2 and 3.
        QCOMPARE(recordIndexes(*m_view), (QList<int>{0, 1, 2}));

        // selectedRecord gives -1 with no selection. With rows 2 and 1 selected, in that order,
        // the test expects record 1.
        QCOMPARE(m_view->selectedRecord(), -1);
        m_view->topLevelItem(2)->setSelected(true);
        m_view->topLevelItem(1)->setSelected(true);
        QCOMPARE(m_view->selectedItems().size(), 2); // several rows at once
        QCOMPARE(m_view->selectedRecord(), 1);
    }

    void aDoubleClickDoesNothing() {
        addRecord(KIND_PORT, "a");
        m_view->OnInitialUpdate();
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QSignalSpy doubleClicked(m_view.get(), &QTreeWidget::itemDoubleClicked);
        QSignalSpy activated(m_view.get(), &QAbstractItemView::activated);
        const QPoint at = m_view->visualItemRect(m_view->topLevelItem(0)).center();
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(doubleClicked.count(), 0);
        QCOMPARE(activated.count(), 0);
        QVERIFY(m_view->findChildren<QLineEdit*>().isEmpty()); // no editor opened
        QCOMPARE(names(*m_view), QStringList{"a"});
        // Every command the probe fake recorded is empty, so the double click sent nothing to the
        // probe.
        for (const auto& c : fakeprobe::probe().commands) QVERIFY(c.empty());
    }

    // The mouse gives its screen position; the keyboard gives (-1, -1), as the menu key does.
    void theContextMenuRequestReachesTheHook() {
        // Starts away from both expected values, so each assertion proves the hook was called with
        // its own point.
        QPoint asked(0, 0);
        m_view->onContextMenu = [&](const QPoint& global) { asked = global; };
        QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(5, 6), QPoint(105, 206));
        QCoreApplication::sendEvent(m_view->viewport(), &mouse); // the mouse reaches the list through its viewport
        QCOMPARE(asked, QPoint(105, 206));
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 6), QPoint(105, 206));
        // The keyboard event goes to the view itself, and its 105,206 position is not what the
        // hook receives.
        QCoreApplication::sendEvent(m_view.get(), &key);
        QCOMPARE(asked, QPoint(-1, -1));
    }
};

// Makes the application object and runs each private slot between init and cleanup.
QTEST_MAIN(ViewListTest)
#include "view_list_test.moc"
