// kit_test.cpp - the dialog builder, the spin arrows and the message-box seam.
#include "console/kit/dialog_template.h"
#include "console/kit/message_box.h"
#include "console/kit/updown_ctrl.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace pellimor::kit;

namespace {

// The edit box, its spin arrows, a label and a default button, placed in dialog units. The label
// sits in row 2, after the edit box in row 0, and the builder test expects the label's buddy to be
// that box.
constexpr DialogItem kItems[] = {
    {1010, ControlKind::Edit, "", 94, 87, 20, 12, kStyleNone},
    {1011, ControlKind::UpDown, "", 117, 87, 13, 11, kStyleNone},
    {kStaticId, ControlKind::Label, "Every", 13, 87, 78, 9, kStyleNone},
    {1, ControlKind::DefPushButton, "OK", 7, 189, 50, 14, kStyleNone},
};
// Template 900 is 320 by 210 dialog units in Arial 8. The pixel size of the host is derived from
// the template's font through DialogUnits, so the test compares against the same conversion rather
// than fixed pixels.
constexpr DialogTemplate kTemplate = makeTemplate(900, "Test", 320, 210, "Arial", 8, kItems);

} // namespace

class KitTest : public QObject {
    Q_OBJECT
private slots:
    // Object names follow fixed patterns: an edit box is named "id" plus its control id, and a
    // static label is named "static" plus its row index. Edit geometry is each dialog-unit
    // coordinate converted on its own axis.
    void builderPlacesControlsInDialogUnits() {
        QWidget host;
        const DialogControls c = buildDialog(&host, kTemplate);
        const DialogUnits du(templateFont(kTemplate));
        QCOMPARE(host.size(), du.toPixels(320, 210));
        QCOMPARE(host.windowTitle(), QString("Test"));
        QLineEdit* box = c.as<QLineEdit>(1010);
        QVERIFY(box);
        QCOMPARE(box->objectName(), QString("id1010"));
        QCOMPARE(box->geometry(), QRect(du.toPixelsX(94), du.toPixelsY(87), du.toPixelsX(20), du.toPixelsY(12)));
        QCOMPARE(c.row(2)->objectName(), QString("static2"));
        QCOMPARE(static_cast<QLabel*>(c.row(2))->buddy(), box);
        // Positive base units ensure the size and geometry comparisons above are not met trivially
        // by zero-sized conversions.
        QVERIFY(du.baseX() > 0 && du.baseY() > 0);
    }

    // The spin is looked up by id and cast, so a wrong control type at 1011 fails the QVERIFY
    // rather than crashing.
    void spinStepsWithinRangeAndKeepsTypedValues() {
        QWidget host;
        const DialogControls c = buildDialog(&host, kTemplate);
        auto* box = c.as<QLineEdit>(1010);
        auto* spin = qobject_cast<UpDownCtrl*>(c.at(1011));
        QVERIFY(spin);
        box->setText("5");
        spin->setRange(1, 999);
        spin->setPos(1);
        spin->setBuddy(box);
        QCOMPARE(box->text(), QString("5")); // position set before the buddy keeps the box
        QSignalSpy changed(box, &QLineEdit::textChanged);
        // A step reads the box's current text, not the spin's stored position. So 5 plus 1 gives
        // 6, with exactly one textChanged.
        spin->stepBy(1);
        QCOMPARE(box->text(), QString("6"));
        QCOMPARE(changed.count(), 1);
        box->setText("999");
        spin->stepBy(1);
        QCOMPARE(box->text(), QString("999")); // no wrap-around
        box->setText("0");
        QCOMPARE(box->text(), QString("0")); // typed values stay as typed
        // From a typed 0, below the range of 1..999, a step of -1 lands on the lower bound 1. The
        // result is clamped into range, not taken as 0 minus 1.
        spin->stepBy(-1);
        QCOMPARE(box->text(), QString("1"));
        // The arrow keys in the buddy box step like the spin, 1 to 2 and back to 1.
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->text(), QString("2"));
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->text(), QString("1"));
    }

    // With an answer set, messageBox returns it without opening a window and records the text.
    // takeShownMessages hands the record over and empties it, which the second take confirms. The
    // answer -1 makes later calls open real boxes again.
    void seamAnswersWithoutOpening() {
        setNextAnswer(kIdOk);
        QCOMPARE(messageBox(nullptr, "Hello"), int(kIdOk));
        QCOMPARE(takeShownMessages(), QStringList{"Hello"});
        QVERIFY(takeShownMessages().isEmpty());
        setNextAnswer(-1);
    }

    // Texts from records are shown as they are: markup in a name is not rendered.
    void boxShowsItsTextAsPlainText() {
        setNextAnswer(-1);
        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        // messageBox blocks in the box's own modal loop. This zero-delay timer runs inside that
        // loop, reads the active box, and closes it, after which the call returns kIdOk.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                format = box->textFormat();
                shown = box->text();
            }
            closeOpenMessageBoxes();
        });
        QCOMPARE(messageBox(nullptr, "<b>Mail</b> Time out"), int(kIdOk));
        QCOMPARE(shown, QString("<b>Mail</b> Time out"));
        QCOMPARE(format, Qt::PlainText);
        // Empties the shown-text record so the next test starts from nothing.
        takeShownMessages();
    }

    // The record of shown texts keeps only the latest ones, however many boxes a run shows.
    void shownTextsKeepOnlyTheLatest() {
        setNextAnswer(kIdOk);
        // This shows three times kShownKept texts numbered from 0. Only the last kShownKept
        // survive. If kShownKept were 10, thirty texts would be shown and 20 through 29 kept, in
        // order.
        for (int i = 0; i < 3 * kShownKept; ++i) messageBox(nullptr, QString::number(i));
        const QStringList shown = takeShownMessages();
        QCOMPARE(shown.size(), kShownKept);
        QCOMPARE(shown.first(), QString::number(2 * kShownKept));
        QCOMPARE(shown.last(), QString::number(3 * kShownKept - 1));
        setNextAnswer(-1);
    }
};

// Creates the application object the widgets and modal loops need, then runs every private slot.
QTEST_MAIN(KitTest)
#include "kit_test.moc"
