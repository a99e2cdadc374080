// editor_test.cpp - the item editor: its tabs for every kind of new item, the shown page, OK and Cancel.
#include "pages_harness.h"

#include "console/pages/add_vigrel_dlg.h"

#include <QApplication>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

using namespace pagestest;

namespace {

// Clicks a button of the modal dialog once its loop runs.
void clickWhenModal(int id) {
    QTimer::singleShot(0, [id] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg) return;
        if (auto* b = dlg->findChild<QPushButton*>(QStringLiteral("id%1").arg(id))) b->click();
    });
}

QStringList tabLabels(const CAddVigrelDlg& dlg) {
    QStringList labels;
    for (int i = 0; i < dlg.tabControl()->count(); ++i) labels << dlg.tabControl()->tabText(i);
    return labels;
}

} // namespace

class EditorTest : public QObject {
    Q_OBJECT
private slots:
    void init() { answerMessages(); }
    void cleanup() {
        kit::setNextAnswer(-1);
        CAddVigrelDlg::setSeam({});
    }

    // Each New flavour opens on its kind page with its defaults, then the four other pages.
    void newItemOfEachFlavour_data() {
        QTest::addColumn<int>("flavour");
        for (size_t i = 0; i < kFlavours.size(); ++i) QTest::newRow(kFlavours[i].name) << int(i);
    }
    void newItemOfEachFlavour() {
        QFETCH(int, flavour);
        const Flavour& f = kFlavours[size_t(flavour)];
        newScratch(f);
        CAddVigrelDlg dlg;
        QCOMPARE(dlg.windowTitle(), QString("Add Vigrel"));
        QCOMPARE(tabLabels(dlg),
                 (QStringList{f.tabLabel, " Message ", " Email ", " Action ", " Log "}));
        QCOMPARE(dlg.tabControl()->objectName(), QString("id1004"));
        const QTabBar* bar = dlg.tabControl()->tabBar();
        QCOMPARE(bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar), 2); // 1 pixel a side
        QCOMPARE(bar->style()->pixelMetric(QStyle::PM_TabBarTabVSpace, nullptr, bar), 6); // 3 pixels a side
        QCOMPARE(dlg.tabControl()->currentIndex(), 0);
        QWidget* kindPage = dlg.tabControl()->currentWidget();
        QCOMPARE(kindPage->objectName(), QStringLiteral("page%1").arg(f.pageTemplate));
        QCOMPARE(box(kindPage, 1005)->text(), QString());
        QCOMPARE(box(kindPage, 1006)->text(), QString(f.host));
        if (f.kind != KIND_WEBSITE) QCOMPARE(box(kindPage, 1016)->text(), QString::number(f.port));
        QCOMPARE(box(kindPage, 1010)->text(), QString("10"));

        QWidget* mail = dlg.tabControl()->widget(2);
        QCOMPARE(box(mail, 1006)->text(), QString("20"));
        QVERIFY(check(mail, 1015)->isEnabled() && !check(mail, 1015)->isChecked());
        for (int id : {1006, 1008, 1014, 1016, 1017, 1018, 1019, 1020, 1021})
            QVERIFY2(!mail->findChild<QWidget*>(QStringLiteral("id%1").arg(id))->isEnabled(), qPrintable(QString::number(id)));
        QWidget* action = dlg.tabControl()->widget(3);
        QCOMPARE(box(action, 1007)->text(), QString("20"));
        QVERIFY(!check(action, 1009)->isChecked() && !box(action, 1013)->isEnabled());
        QWidget* log = dlg.tabControl()->widget(4);
        QVERIFY(!check(log, 1015)->isChecked() && !box(log, 1012)->isEnabled() && box(log, 1012)->text().isEmpty());
        QWidget* message = dlg.tabControl()->widget(1);
        QVERIFY(!check(message, 1011)->isChecked() && !check(message, 1014)->isChecked());
        QVERIFY(kit::takeShownMessages().isEmpty());
    }

    // The first tab's label comes from the port when the editor opens; a changed port keeps it.
    void portTabLabelChosenOnce() {
        VigrelRecord& r = newScratch(kFlavours[4]);
        CAddVigrelDlg dlg;
        box(dlg.tabControl()->widget(0), 1016)->setText("23");
        QCOMPARE(r.wPort, uint16_t(23));
        QCOMPARE(dlg.tabControl()->tabText(0), QString(" Termminal Services"));
        QCOMPARE(CAddVigrelDlg::kindTabLabel(r), QString(" Telnet "));
    }

    // Another page shown by a click on its tab; the kind page is then hidden.
    void switchingTabs() {
        newScratch(KIND_FTP);
        CAddVigrelDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTabBar* bar = dlg.tabControl()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
        QCOMPARE(dlg.tabControl()->currentWidget()->objectName(), QString("page144"));
        QVERIFY(!dlg.tabControl()->widget(0)->isVisible());
        QVERIFY(dlg.tabControl()->currentWidget()->isVisible());
    }

    // OK with an empty name is refused with "Please input name1!" and keeps everything.
    void okNeedsAName() {
        VigrelRecord& r = newScratch(KIND_WEBSITE);
        CAddVigrelDlg dlg;
        dlg.show();
        QWidget* page = dlg.tabControl()->widget(0);
        box(page, 1006)->setText("http://example.org/");
        find<QPushButton>(&dlg, 1)->click();
        QCOMPARE(kit::takeShownMessages(), QStringList{"Please input name1!"});
        QVERIFY(dlg.isVisible());
        QCOMPARE(box(page, 1006)->text(), QString("http://example.org/"));
        box(page, 1005)->setText("web1");
        box(page, 1005)->clear(); // typed and deleted again: still no name
        find<QPushButton>(&dlg, 1)->click();
        QCOMPARE(kit::takeShownMessages(), QStringList{"Please input name1!"});
        QVERIFY(dlg.isVisible());
        box(page, 1005)->setText(" ");
        find<QPushButton>(&dlg, 1)->click(); // a name of blanks passes
        QVERIFY(kit::takeShownMessages().isEmpty());
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(bytes(r.szName), QByteArray(" "));
    }

    // OK refuses a check interval of 0 with the number-box message and shows the box.
    void okRefusesIntervalZero() {
        VigrelRecord& r = newScratch(KIND_SMTP);
        CAddVigrelDlg dlg;
        dlg.show();
        QWidget* page = dlg.tabControl()->widget(0);
        box(page, 1005)->setText("mail1");
        box(page, 1010)->setText("0");
        QCOMPARE(r.nInterval, 0u);
        dlg.tabControl()->setCurrentIndex(2);
        find<QPushButton>(&dlg, 1)->click();
        QCOMPARE(kit::takeShownMessages(), QStringList{kNotANumber});
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.tabControl()->currentIndex(), 0);
        QCOMPARE(box(page, 1010)->selectedText(), QString("0"));
        box(page, 1010)->setText("5");
        find<QPushButton>(&dlg, 1)->click();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(r.nInterval, 5u);
    }

    // The name is asked for before the interval.
    void nameBeforeInterval() {
        VigrelRecord& r = newScratch(KIND_PORT);
        r.nInterval = 0;
        CAddVigrelDlg dlg;
        dlg.show();
        find<QPushButton>(&dlg, 1)->click();
        QCOMPARE(kit::takeShownMessages(), QStringList{"Please input name1!"});
    }

    // DoModal answers 1 for OK and 2 for Cancel and the close box; the dialog touches only the
    // scratch record.
    void doModalResults() {
        VigrelRecord& r = newScratch(KIND_POP3);
        std::strcpy(r.szName, "pop1");
        g_ConfigImage.nCount = 1;
        std::strcpy(g_ConfigImage.records[0].szName, "kept");
        const ConfigImage before = g_ConfigImage;
        {
            CAddVigrelDlg dlg;
            clickWhenModal(1);
            QCOMPARE(dlg.DoModal(), 1);
        }
        {
            CAddVigrelDlg dlg;
            box(dlg.tabControl()->widget(0), 1006)->setText("pop.example.org");
            clickWhenModal(2);
            QCOMPARE(dlg.DoModal(), 2);
        }
        {
            CAddVigrelDlg dlg;
            QTimer::singleShot(0, [] {
                if (QWidget* w = QApplication::activeModalWidget()) w->close();
            });
            QCOMPARE(dlg.DoModal(), 2);
        }
        QCOMPARE(std::memcmp(&before, &g_ConfigImage, sizeof before), 0);
        std::memset(&g_ConfigImage, 0, sizeof g_ConfigImage);
    }

    // A kind outside 0..4 gets no kind page; the other four pages stand.
    void unknownKindHasNoKindPage() {
        VigrelRecord& r = newScratch(KIND_WEBSITE);
        r.nKind = 9;
        std::strcpy(r.szName, "odd");
        r.nInterval = 0;
        CAddVigrelDlg dlg;
        QCOMPARE(tabLabels(dlg), (QStringList{" Message ", " Email ", " Action ", " Log "}));
        dlg.show();
        find<QPushButton>(&dlg, 1)->click();
        QVERIFY(!dlg.isVisible());
    }

    // With the seam set no dialog is built and the seam answers.
    void seamAnswersInPlaceOfTheDialog() {
        newScratch(KIND_FTP);
        CAddVigrelDlg::setSeam([](VigrelRecord& scratch) {
            std::strcpy(scratch.szName, "by seam");
            return 1;
        });
        CAddVigrelDlg dlg;
        QVERIFY(!dlg.tabControl());
        QCOMPARE(dlg.DoModal(), 1);
        QCOMPARE(bytes(g_EditRecord.szName), QByteArray("by seam"));
    }
};

QTEST_MAIN(EditorTest)
#include "editor_test.moc"
