// kit_test.cpp - the dialog builder, the spin arrows and the message-box seam.
#include "fake_opener.h"

#include "console/kit/dialog_template.h"
#include "console/kit/file_dialog.h"
#include "console/kit/hyperlink.h"
#include "console/kit/message_box.h"
#include "console/kit/updown_ctrl.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

using namespace pellimor::kit;

namespace {

constexpr DialogItem kItems[] = {
    {1010, ControlKind::Edit, "", 94, 87, 20, 12, kStyleNone},
    {1011, ControlKind::UpDown, "", 117, 87, 13, 11, kStyleNone},
    {kStaticId, ControlKind::Label, "Every", 13, 87, 78, 9, kStyleNone},
    {1, ControlKind::DefPushButton, "OK", 7, 189, 50, 14, kStyleNone},
};
constexpr DialogTemplate kTemplate = makeTemplate(900, "Test", 320, 210, "Arial", 8, kItems);

// A dialog with a text box, a push button and the default button.
constexpr DialogItem kButtonItems[] = {
    {1005, ControlKind::Edit, "", 7, 7, 100, 12, kStyleNone},
    {1022, ControlKind::PushButton, "Browse", 110, 7, 40, 12, kStyleNone},
    {1, ControlKind::DefPushButton, "OK", 7, 40, 50, 14, kStyleNone},
    {2, ControlKind::PushButton, "Cancel", 60, 40, 50, 14, kStyleNone},
};
constexpr DialogTemplate kButtonTemplate = makeTemplate(901, "Buttons", 160, 60, "Arial", 8, kButtonItems);

// Runs act on the file dialog once it is the active modal window; the dialog is cancelled
// afterwards if it is still open.
void whenFileDialogOpens(std::function<void(QFileDialog*)> act) {
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, tries, act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog && ++*tries < 400) return;
        poll->stop();
        poll->deleteLater();
        if (!dialog) return;
        act(dialog);
        if (dialog->isVisible()) dialog->reject();
    });
    poll->start(25);
}

} // namespace

class KitTest : public QObject {
    Q_OBJECT
private slots:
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
        QVERIFY(du.baseX() > 0 && du.baseY() > 0);
    }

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
        spin->stepBy(1);
        QCOMPARE(box->text(), QString("6"));
        QCOMPARE(changed.count(), 1);
        box->setText("999");
        spin->stepBy(1);
        QCOMPARE(box->text(), QString("999")); // no wrap-around
        box->setText("0");
        QCOMPARE(box->text(), QString("0")); // typed values stay as typed
        spin->stepBy(-1);
        QCOMPARE(box->text(), QString("1"));
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->text(), QString("2"));
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->text(), QString("1"));
    }

    // Enter presses the push button that has the focus, which shows the default frame meanwhile;
    // from any other control it presses the default button.
    void enterPressesTheFocusedPushButton_data() {
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("pressed");
        QTest::newRow("text box") << 1005 << 1;
        QTest::newRow("Browse") << 1022 << 1022;
        QTest::newRow("Cancel") << 2 << 2;
        QTest::newRow("OK") << 1 << 1;
    }
    void enterPressesTheFocusedPushButton() {
        QFETCH(int, focus);
        QFETCH(int, pressed);
        QDialog dialog;
        const DialogControls c = buildDialog(&dialog, kButtonTemplate);
        QList<int> clicks;
        for (int id : {1022, 1, 2})
            connect(c.as<QPushButton>(id), &QPushButton::clicked, &dialog, [&clicks, id] { clicks << id; });
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        c.at(focus)->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), c.at(focus));
        QCOMPARE(c.as<QPushButton>(1)->isDefault(), pressed == 1);
        if (pressed != 1) QVERIFY(c.as<QPushButton>(pressed)->isDefault());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(clicks, QList<int>{pressed});
        c.at(1005)->setFocus(Qt::TabFocusReason); // the default frame goes back to OK
        QVERIFY(c.as<QPushButton>(1)->isDefault());
        QVERIFY(!c.as<QPushButton>(1022)->isDefault() && !c.as<QPushButton>(2)->isDefault());
    }

    // A link opens its target with the desktop's opener, also a file with an execute bit.
    void hyperlinkOpensItsTargetAsADocument() {
        testsupport::FakeOpener opener;
        testsupport::TempDir dir;
        const std::string marker = dir.file("was run");
        const QString target = QString::fromStdString(dir.file("notes.html"));
        testsupport::writeRunnableDocument(target.toStdString(), marker);
        HyperLink link;
        link.setLink("notes", target);
        link.resize(80, 20);
        QTest::mouseClick(&link, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(opener.opened(), QStringList{target}, 20000);
        QVERIFY(!testsupport::fileExists(marker));
    }

    // The open dialog with a default suffix, as Browse asks for it: a typed name of an existing
    // file is taken as typed; a name that names no file gets the suffix.
    void openDialogTakesAnExistingNameAsTyped_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("program without extension") << QStringList{"restart"} << "restart" << "restart";
        QTest::newRow("both exist") << QStringList{"restart", "restart.BAT"} << "restart" << "restart";
        QTest::newRow("only with the suffix") << QStringList{"tool.BAT"} << "tool" << "tool.BAT";
        QTest::newRow("typed with the suffix") << QStringList{"tool.BAT"} << "tool.BAT" << "tool.BAT";
    }
    void openDialogTakesAnExistingNameAsTyped() {
        QFETCH(QStringList, files);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        testsupport::TempDir dir;
        const QString folder = QString::fromStdString(dir.path());
        for (const QString& f : files) {
            testsupport::writeFile(dir.file(f.toStdString()), "#!/bin/sh\n");
            ::chmod(dir.file(f.toStdString()).c_str(), 0755);
        }
        FileDialogRequest request;
        request.initialName = QStringLiteral("*.BAT");
        request.defaultSuffix = QStringLiteral("BAT");
        request.filters = {{QStringLiteral("EXE File (*.EXE)"), QStringLiteral("*.EXE")},
                           {QStringLiteral("BAT File (*.BAT)"), QStringLiteral("*.BAT")}};
        bool typedIn = false;
        QString refusal;
        whenFileDialogOpens([&](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            dialog->activateWindow();
            if (!name || !QTest::qWaitForWindowActive(dialog)) return;
            name->setFocus(Qt::MouseFocusReason); // the box a user types into has the focus
            name->setText(folder + "/" + typed);
            typedIn = name->hasFocus();
            // A refused name is told in a box of the dialog's own; it is noted and closed.
            QTimer closeRefusal;
            connect(&closeRefusal, &QTimer::timeout, [&refusal] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    refusal = box->text();
                    box->reject();
                }
            });
            closeRefusal.start(25);
            QTest::keyClick(name, Qt::Key_Return);
        });
        const QString got = getFileName(request);
        QVERIFY(typedIn);
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        QCOMPARE(got, folder + "/" + chosen);
        takeFileRequests();
    }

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
        takeShownMessages();
    }

    // The record of shown texts keeps only the latest ones, however many boxes a run shows.
    void shownTextsKeepOnlyTheLatest() {
        setNextAnswer(kIdOk);
        for (int i = 0; i < 3 * kShownKept; ++i) messageBox(nullptr, QString::number(i));
        const QStringList shown = takeShownMessages();
        QCOMPARE(shown.size(), kShownKept);
        QCOMPARE(shown.first(), QString::number(2 * kShownKept));
        QCOMPARE(shown.last(), QString::number(3 * kShownKept - 1));
        setNextAnswer(-1);
    }
};

QTEST_MAIN(KitTest)
#include "kit_test.moc"
