// pages_convention_test.cpp - the rules every editor page follows: binding order, cuts, numbers, spins, switches.
#include "pages_harness.h"

#include "console/kit/updown_ctrl.h"

#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace pagestest;

// Expands to two arguments, the field's byte offset and its size. This fills the offset and width
// parameters of each data-row lambda with one macro.
#define FIELD(f) offsetof(VigrelRecord, f), sizeof(VigrelRecord::f)

// Each test builds an editor page through the harness over a scratch record, then reads the
// record's bytes back by offset.
class PagesConventionTest : public QObject {
    Q_OBJECT
private slots:
    void init() { answerMessages(); }
    // Restores real message boxes after each test, so a canned answer from one test never leaks
    // into the next.
    void cleanup() { kit::setNextAnswer(-1); }

    // A text is stored as typed, cut to the field's width less one, with its terminator.
    void textCutToFieldWidth_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("width");
        // Offsets and widths arrive as size_t from FIELD and are stored as int columns. Each row
        // is named for the page and field it covers.
        const auto row = [](const char* name, int page, int id, size_t offset, size_t width) {
            QTest::newRow(name) << page << id << int(offset) << int(width);
        };
        // Each row pairs a page id, the text box's control id, and the record field it writes.
        row("web name", 142, 1005, FIELD(szName));
        row("web user", 142, 1008, FIELD(szUser));
        row("web password", 142, 1009, FIELD(szPassword));
        row("web find text", 142, 1012, FIELD(szFindText));
        row("ftp host", 159, 1006, FIELD(szHost));
        row("pop3 user", 161, 1008, FIELD(szUser));
        row("smtp password", 162, 1009, FIELD(szPassword));
        row("port server", 163, 1006, FIELD(szHost));
        row("mail recipients", 143, 1021, FIELD(szMailTo));
        row("mail sender", 143, 1014, FIELD(szSender));
        row("mail server", 143, 1020, FIELD(szSmtpServer));
        row("mail account", 143, 1016, FIELD(szMailAccount));
        row("mail password", 143, 1017, FIELD(szMailPassword));
        row("run target", 144, 1013, FIELD(szRunTarget));
        row("log path", 146, 1012, FIELD(szLogFile));
    }
    void textCutToFieldWidth() {
        QFETCH(int, page);
        QFETCH(int, id);
        QFETCH(int, offset);
        QFETCH(int, width);
        newScratch(kindOfPage(page));
        // Plants 0x5a in the byte just past the field before the page is built. The final check
        // proves an overlong text never writes beyond the field's width.
        std::memset(fieldAt(size_t(offset)) + width, 0x5a, 1); // the byte after the field
        const char after = *(fieldAt(size_t(offset)) + width);
        auto p = makePage(page);
        QLineEdit* b = box(p.get(), id);
        QVERIFY(b);
        QString text;
        // Builds a run of a to z, repeated until it is 300 characters longer than the field. It
        // therefore always exceeds the field, whatever its width.
        for (int i = 0; text.size() < 300 + width; ++i) text += QChar('a' + i % 26);
        b->setText(text);
        QCOMPARE(b->text(), text); // the box keeps the whole text
        const QByteArray stored(fieldAt(size_t(offset)));
        // Only width minus one characters are stored, leaving room for the terminator. A 65-byte
        // field, for example, holds the first 64 letters and a zero.
        QCOMPARE(stored, text.left(width - 1).toLatin1());
        QCOMPARE(*(fieldAt(size_t(offset)) + width), after);
        // A shorter text rewrites the field with its own terminator, so no tail of the long text
        // remains readable.
        b->setText("short");
        QCOMPARE(QByteArray(fieldAt(size_t(offset))), QByteArray("short"));
        QVERIFY(kit::takeShownMessages().isEmpty());
    }

    // Texts are bytes: Latin-1 both ways, characters beyond it become '?'.
    void textsAreLatin1Bytes() {
        VigrelRecord& r = newScratch(KIND_PORT);
        std::strcpy(r.szName, "caf\xe9");
        auto p = makePage(163);
        // The stored byte 0xe9 is read as Latin-1 and shows as é.
        QCOMPARE(box(p.get(), 1005)->text(), QString::fromUtf8("café"));
        box(p.get(), 1005)->setText(QString::fromUtf8("né €"));
        // é goes back to the single byte 0xe9. The euro sign has no Latin-1 code and is stored as
        // '?'.
        QCOMPARE(QByteArray(r.szName), QByteArray("n\xe9 ?"));
    }

    // Number boxes: an unsigned decimal number is stored in the field's width; anything else
    // brings the message and leaves the field as it was.
    void numberBoxes_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("number");
        QTest::addColumn<uint>("stored");
        const auto row = [](const char* name, int page, int id, size_t offset, size_t width, const char* typed,
                            bool number, uint stored) {
            QTest::newRow(name) << page << id << int(offset) << int(width) << QString(typed) << number << stored;
        };
        // The port field is 16 bits, so accepted numbers wrap modulo 65536: 65536 becomes 0, 65537
        // becomes 1, and 70000 becomes 4464. Blanks around the number are accepted. A sign or a
        // blank inside rejects the text.
        row("ftp port 2121", 159, 1016, FIELD(wPort), "2121", true, 2121);
        row("ftp port 65536 is 0", 159, 1016, FIELD(wPort), "65536", true, 0);
        row("ftp port 65537 is 1", 159, 1016, FIELD(wPort), "65537", true, 1);
        row("pop3 port 70000", 161, 1016, FIELD(wPort), "70000", true, 70000 & 0xffff);
        row("smtp port blanks", 162, 1016, FIELD(wPort), " \t587 \t", true, 587);
        row("port port empty", 163, 1016, FIELD(wPort), "", false, 0);
        row("ftp port letters", 159, 1016, FIELD(wPort), "21a", false, 0);
        row("ftp port minus", 159, 1016, FIELD(wPort), "-1", false, 0);
        row("ftp port plus", 159, 1016, FIELD(wPort), "+21", false, 0);
        row("ftp port blank inside", 159, 1016, FIELD(wPort), "2 1", false, 0);
        row("web interval 1500", 142, 1010, FIELD(nInterval), "1500", true, 1500);
        row("web interval 0", 142, 1010, FIELD(nInterval), "0", true, 0);
        // The 32-bit interval takes 4294967295. Unlike the port, 4294967296 is rejected rather
        // than wrapped.
        row("web interval 2^32-1", 142, 1010, FIELD(nInterval), "4294967295", true, 4294967295u);
        row("web interval 2^32", 142, 1010, FIELD(nInterval), "4294967296", false, 0);
        row("web interval empty", 142, 1010, FIELD(nInterval), "", false, 0);
        row("mail interval 500", 143, 1006, FIELD(nMailInterval), "500", true, 500);
        row("mail interval 0", 143, 1006, FIELD(nMailInterval), "0", true, 0);
        row("mail interval letters", 143, 1006, FIELD(nMailInterval), "x", false, 0);
        row("run interval 150", 144, 1007, FIELD(nRunInterval), "150", true, 150);
        row("run interval blank inside", 144, 1007, FIELD(nRunInterval), "1 5", false, 0);
    }
    void numberBoxes() {
        QFETCH(int, page);
        QFETCH(int, id);
        QFETCH(int, offset);
        QFETCH(int, width);
        QFETCH(QString, typed);
        QFETCH(bool, number);
        QFETCH(uint, stored);
        newScratch(kindOfPage(page));
        // The field's value before the page exists, read at the field's own width. The box must
        // show it, and a rejected text must leave it.
        const uint before = numberAt(size_t(offset), size_t(width));
        auto p = makePage(page);
        QLineEdit* b = box(p.get(), id);
        QVERIFY(b);
        QCOMPARE(b->text(), QString::number(before));
        b->setText(typed);
        QCOMPARE(numberAt(size_t(offset), size_t(width)), number ? stored : before);
        // A rejected text brings exactly one kNotANumber message; an accepted one brings none.
        QCOMPARE(kit::takeShownMessages(), number ? QStringList() : QStringList{kNotANumber});
        QCOMPARE(b->text(), typed); // the box keeps what was typed
        // After a rejection the whole typed text is selected, so the user can retype it at once.
        if (!number) QCOMPARE(b->selectedText(), typed);
    }

    // While a number box holds no number, every change brings the message and the exchange
    // stops there; each control's own field is still stored (nothing typed is lost).
    void bindingOrderWithABoxThatHoldsNoNumber() {
        // Clearing the port box leaves wPort at 21 and shows the message. While it stays empty,
        // every other change (the name, the logon switch) repeats the message, but that control's
        // own field is still stored.
        VigrelRecord& r = newScratch(KIND_FTP);
        auto p = makePage(159); // the port box is bound first
        box(p.get(), 1016)->clear();
        QCOMPARE(kit::takeShownMessages(), QStringList{kNotANumber});
        QCOMPARE(r.wPort, uint16_t(21));
        box(p.get(), 1005)->setText("ftp1");
        QCOMPARE(kit::takeShownMessages(), QStringList{kNotANumber});
        QCOMPARE(bytes(r.szName), QByteArray("ftp1"));
        check(p.get(), 1007)->click();
        QCOMPARE(kit::takeShownMessages(), QStringList{kNotANumber});
        QCOMPARE(r.bLogon, 1u);
        // Once the port holds a number, the exchange succeeds without a message and the earlier
        // name is still in place.
        box(p.get(), 1016)->setText("2121");
        QVERIFY(kit::takeShownMessages().isEmpty());
        QCOMPARE(r.wPort, uint16_t(2121));
        QCOMPARE(bytes(r.szName), QByteArray("ftp1"));

        // On the Email page the interval box is bound last: it brings the message but holds
        // back nothing.
        auto mail = makePage(143);
        // Switching mail on enables the interval box. The message from typing "soon" is discarded
        // so the next check counts only one.
        check(mail.get(), 1015)->click();
        box(mail.get(), 1006)->setText("soon");
        kit::takeShownMessages();
        // The sender is stored although the interval box holds no number. nMailInterval keeps its
        // starting 20.
        box(mail.get(), 1014)->setText("probe@example.org");
        QCOMPARE(kit::takeShownMessages(), QStringList{kNotANumber});
        QCOMPARE(bytes(r.szSender), QByteArray("probe@example.org"));
        QCOMPARE(r.nMailInterval, 20u);
    }

    // The pages read the record once, when they are built.
    void recordReadAtConstruction() {
        VigrelRecord& r = newScratch(KIND_POP3);
        std::strcpy(r.szName, "before");
        // The page copies the record in its constructor. The name written afterwards and
        // initialUpdate do not change what the box shows.
        CCheckDlgPOP page;
        std::strcpy(r.szName, "after");
        page.initialUpdate();
        QCOMPARE(box(&page, 1005)->text(), QString("before"));
        // 110 comes from the scratch record's POP3 port as newScratch prepared it.
        QCOMPARE(box(&page, 1016)->text(), QString("110"));
        QCOMPARE(bytes(r.szName), QByteArray("after")); // nothing stored until a control changes
    }

    // Spin arrows: the box keeps the record's value after the set-up, steps of 1 within the
    // range, without wrapping, each step stored; typed values stay as typed.
    void spins_data() {
        // Web, FTP, POP3, SMTP and port pages share interval box 1010 and spin 1011, starting at
        // 10 with an upper bound of 999. The mail and action pages start at 20, stop at 99, and
        // are disabled until their governing switch is set.
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("spinId");
        QTest::addColumn<int>("governor"); // the switch that enables it, or 0
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("upper");
        QTest::newRow("web") << 142 << 1010 << 1011 << 0 << int(offsetof(VigrelRecord, nInterval)) << 10 << 999;
        QTest::newRow("ftp") << 159 << 1010 << 1011 << 0 << int(offsetof(VigrelRecord, nInterval)) << 10 << 999;
        QTest::newRow("pop3") << 161 << 1010 << 1011 << 0 << int(offsetof(VigrelRecord, nInterval)) << 10 << 999;
        QTest::newRow("smtp") << 162 << 1010 << 1011 << 0 << int(offsetof(VigrelRecord, nInterval)) << 10 << 999;
        QTest::newRow("port") << 163 << 1010 << 1011 << 0 << int(offsetof(VigrelRecord, nInterval)) << 10 << 999;
        QTest::newRow("mail") << 143 << 1006 << 1008 << 1015 << int(offsetof(VigrelRecord, nMailInterval)) << 20
                              << 99;
        QTest::newRow("action") << 144 << 1007 << 1008 << 1009 << int(offsetof(VigrelRecord, nRunInterval)) << 20
                                << 99;
    }
    void spins() {
        QFETCH(int, page);
        QFETCH(int, id);
        QFETCH(int, spinId);
        QFETCH(int, governor);
        QFETCH(int, offset);
        QFETCH(int, start);
        QFETCH(int, upper);
        newScratch(kindOfPage(page));
        auto p = makePage(page);
        QLineEdit* b = box(p.get(), id);
        // The harness looks the spin up by id and type. The null check below covers a missing or
        // differently typed control.
        auto* spin = find<kit::UpDownCtrl>(p.get(), spinId);
        QVERIFY(b && spin);
        QCOMPARE(spin->buddy(), b);
        QCOMPARE(spin->lower(), 1);
        QCOMPARE(spin->upper(), upper);
        QCOMPARE(b->text(), QString::number(start));
        // A governed spin starts disabled. Clicking its switch is required before the arrows can
        // act.
        if (governor) {
            QVERIFY(!spin->isEnabled());
            check(p.get(), governor)->click();
        }
        QVERIFY(spin->isEnabled());
        // The arrow buttons are children named "up" and "down", clicked like a user would.
        QToolButton* up = spin->findChild<QToolButton*>("up");
        QToolButton* down = spin->findChild<QToolButton*>("down");
        QVERIFY(up && down);
        QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(b->text(), QString::number(start + 1));
        // Intervals are 4-byte fields. From a start of 10, up stores 11, and the Down key in the
        // box stores 10 again.
        QCOMPARE(numberAt(size_t(offset), 4), uint(start + 1));
        QTest::keyClick(b, Qt::Key_Down);
        QCOMPARE(numberAt(size_t(offset), 4), uint(start));
        // At the upper bound, up leaves the text unchanged, and at 1 down leaves 1: no wrap-around
        // in either direction.
        b->setText(QString::number(upper));
        QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(b->text(), QString::number(upper));
        b->setText("1");
        QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(b->text(), QString("1"));
        // Typed values outside the spin's range are still numbers and are stored as typed. For an
        // upper bound of 999 that is 1500, and 0 is stored too, with no message.
        b->setText(QString::number(upper + 501));
        QCOMPARE(numberAt(size_t(offset), 4), uint(upper + 501));
        b->setText("0");
        QCOMPARE(numberAt(size_t(offset), 4), 0u);
        QVERIFY(kit::takeShownMessages().isEmpty());
    }

    // A switch enables what it governs while it is set; disabled boxes keep their values.
    void governingSwitches_data() {
        // Each row gives the switch, its 4-byte field, the controls it enables, and one governed
        // text box with its field.
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("switchId");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QList<int>>("governed");
        QTest::addColumn<int>("textId");     // a governed text box
        QTest::addColumn<int>("textOffset"); // its field
        QTest::newRow("web logon") << 142 << 1007 << int(offsetof(VigrelRecord, bLogon)) << QList<int>{1008, 1009}
                                   << 1008 << int(offsetof(VigrelRecord, szUser));
        QTest::newRow("ftp logon") << 159 << 1007 << int(offsetof(VigrelRecord, bLogon)) << QList<int>{1008, 1009}
                                   << 1009 << int(offsetof(VigrelRecord, szPassword));
        QTest::newRow("smtp logon") << 162 << 1007 << int(offsetof(VigrelRecord, bLogon)) << QList<int>{1008, 1009}
                                    << 1008 << int(offsetof(VigrelRecord, szUser));
        QTest::newRow("run") << 144 << 1009 << int(offsetof(VigrelRecord, bRunOnFailure))
                             << QList<int>{1013, 1022, 1007, 1008} << 1013 << int(offsetof(VigrelRecord, szRunTarget));
        QTest::newRow("log") << 146 << 1015 << int(offsetof(VigrelRecord, bLogFile)) << QList<int>{1012, 1022}
                             << 1012 << int(offsetof(VigrelRecord, szLogFile));
        QTest::newRow("mail") << 143 << 1015 << int(offsetof(VigrelRecord, bSendMail))
                              << QList<int>{1021, 1014, 1020, 1019, 1006, 1008, 1018} << 1021
                              << int(offsetof(VigrelRecord, szMailTo));
    }
    void governingSwitches() {
        QFETCH(int, page);
        QFETCH(int, switchId);
        QFETCH(int, offset);
        QFETCH(QList<int>, governed);
        QFETCH(int, textId);
        QFETCH(int, textOffset);
        newScratch(kindOfPage(page));
        // Writes the text field before the page is built, so the disabled box must still show
        // "kept".
        std::strcpy(fieldAt(size_t(textOffset)), "kept");
        auto p = makePage(page);
        // True only when every governed control's enabled state matches on. A single mismatch
        // fails the check.
        const auto enabled = [&](bool on) {
            for (int id : governed)
                if (p->control(id)->isEnabled() != on) return false;
            return true;
        };
        QVERIFY(enabled(false));
        QCOMPARE(box(p.get(), textId)->text(), QString("kept"));
        check(p.get(), switchId)->click();
        QVERIFY(enabled(true));
        // Setting the switch stores 1 at once; clearing it stores 0.
        QCOMPARE(numberAt(size_t(offset), 4), 1u);
        box(p.get(), textId)->setText("typed");
        check(p.get(), switchId)->click();
        QVERIFY(enabled(false));
        QCOMPARE(numberAt(size_t(offset), 4), 0u);
        // Text typed while enabled stays in the box and in the record after the switch disables
        // it.
        QCOMPARE(box(p.get(), textId)->text(), QString("typed"));
        QCOMPARE(QByteArray(fieldAt(size_t(textOffset))), QByteArray("typed"));
        QVERIFY(kit::takeShownMessages().isEmpty());
    }

    // The Email page's logon switch governs account and password, within the mail switch.
    void mailLogonWithinMailSwitch() {
        VigrelRecord& r = newScratch(KIND_WEBSITE);
        // Marker bytes on both sides of the one-byte cSmtpLogon show that its writes touch only
        // that byte.
        r.szSmtpServer[64] = 'S'; // the byte before cSmtpLogon (the field's unused last byte)
        r.szMailTo[0] = 'T';      // the byte after it
        auto p = makePage(143);
        const auto loginEnabled = [&] { return p->control(1016)->isEnabled() && p->control(1017)->isEnabled(); };
        // Account 1016 and password 1017 need both switches: mail 1015 enables the logon switch
        // 1019, and 1019 enables them.
        QVERIFY(!p->control(1019)->isEnabled());
        check(p.get(), 1015)->click();
        QVERIFY(p->control(1019)->isEnabled());
        QVERIFY(!p->control(1016)->isEnabled() && !p->control(1017)->isEnabled());
        check(p.get(), 1019)->click();
        QVERIFY(loginEnabled());
        QCOMPARE(r.cSmtpLogon, int8_t(1));
        // Clearing the mail switch disables all three. Setting it again re-enables account and
        // password because 1019 is still set.
        check(p.get(), 1015)->click();
        QVERIFY(!p->control(1016)->isEnabled() && !p->control(1017)->isEnabled() && !p->control(1019)->isEnabled());
        check(p.get(), 1015)->click();
        QVERIFY(loginEnabled());
        check(p.get(), 1019)->click();
        // Clearing the logon switch stores 0. The neighbours keep their markers, and bSendMail
        // stays 1 from the last mail click.
        QCOMPARE(r.cSmtpLogon, int8_t(0));
        QCOMPARE(r.szSmtpServer[64], 'S');
        QCOMPARE(r.szMailTo[0], 'T');
        QCOMPARE(r.bSendMail, 1u);
    }

    // A record whose logon state is outside 0..2 opens with the box clear, user and password
    // disabled, and the state set to 0 at once; a set state opens them enabled.
    void logonStateFromTheRecord_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<uint>("state");
        QTest::addColumn<bool>("on");
        // For each logon page: state 7 opens unchecked and disabled, state 1 checked and enabled,
        // and state 0 unchecked.
        for (int page : {142, 159, 162}) {
            QTest::addRow("%d state 7", page) << page << 7u << false;
            QTest::addRow("%d state 1", page) << page << 1u << true;
            QTest::addRow("%d state 0", page) << page << 0u << false;
        }
    }
    void logonStateFromTheRecord() {
        QFETCH(int, page);
        QFETCH(uint, state);
        QFETCH(bool, on);
        VigrelRecord& r = newScratch(kindOfPage(page));
        r.bLogon = state;
        auto p = makePage(page);
        QCOMPARE(check(p.get(), 1007)->isChecked(), on);
        QCOMPARE(p->control(1008)->isEnabled(), on);
        QCOMPARE(p->control(1009)->isEnabled(), on);
        // An out-of-range 7 is written back as 0 during construction, before any control changes;
        // 1 and 0 stay as they were.
        QCOMPARE(r.bLogon, on ? 1u : 0u);
    }

    // The POP3 page never changes bLogon; the TCP-port page never bLogon, szUser or szPassword.
    void pagesWithoutLogonLeaveItAlone() {
        // A bLogon of 5 serves as a marker on the pages without a logon switch. Appending "1" to
        // every box must leave it, and on the port page the user and password, untouched.
        for (int page : {161, 163}) {
            VigrelRecord& r = newScratch(kindOfPage(page));
            r.bLogon = 5;
            if (page == 163) {
                std::strcpy(r.szUser, "u");
                std::strcpy(r.szPassword, "p");
            }
            auto p = makePage(page);
            for (QLineEdit* b : p->findChildren<QLineEdit*>()) b->setText(b->text() + "1");
            QCOMPARE(r.bLogon, 5u);
            if (page == 163) {
                QCOMPARE(bytes(r.szUser), QByteArray("u"));
                QCOMPARE(bytes(r.szPassword), QByteArray("p"));
            } else {
                // On the POP3 page the user box is enabled without any switch and stores its text,
                // the scratch record's empty user plus "1".
                QCOMPARE(p->control(1008)->isEnabled(), true);
                QCOMPARE(bytes(r.szUser), QByteArray("1"));
            }
        }
    }

    // The Message page stores each switch the moment it is clicked.
    void messageSwitches() {
        // On the Message page, 1014 drives bBeep and 1011 drives bWarnMessage. Each click stores
        // its own field without changing the other.
        VigrelRecord& r = newScratch(KIND_WEBSITE);
        auto p = makePage(147);
        QVERIFY(!check(p.get(), 1011)->isChecked() && !check(p.get(), 1014)->isChecked());
        check(p.get(), 1014)->click();
        QCOMPARE(r.bBeep, 1u);
        QCOMPARE(r.bWarnMessage, 0u);
        check(p.get(), 1011)->click();
        QCOMPARE(r.bWarnMessage, 1u);
        check(p.get(), 1014)->click();
        QCOMPARE(r.bBeep, 0u);
        QCOMPARE(r.bWarnMessage, 1u);
    }

    // Every label shows its whole text in the template's font, without covering a control.
    void labelsShowTheirText_data() {
        QTest::addColumn<int>("page");
        // Every editor page, built over a scratch record of its kind.
        for (int page : {142, 159, 161, 162, 163, 143, 144, 146, 147}) QTest::addRow("%d", page) << page;
    }
    void labelsShowTheirText() {
        QFETCH(int, page);
        newScratch(kindOfPage(page)).wPort = 8080; // "Terminal Services" is cut to "Name"'s place on purpose
        auto p = makePage(page);
        const kit::DialogControls& c = p->controls();
        for (size_t i = 0; i < c.rowCount(); ++i) {
            // Only rows that are labels are checked; other controls are skipped.
            auto* label = qobject_cast<QLabel*>(c.row(i));
            if (!label) continue;
            const QFontMetrics fm(label->font());
            // The label's text, measured in its own font, must fit its width. Otherwise the
            // failure names the label.
            QVERIFY2(fm.horizontalAdvance(label->text()) <= label->width(), qPrintable(label->text()));
            for (size_t j = 0; j < c.rowCount(); ++j) {
                QWidget* other = c.row(j);
                // Group boxes are skipped because they enclose their controls. Overlap is
                // tolerated only when the other control starts at or left of the label's start.
                if (j == i || qobject_cast<QGroupBox*>(other)) continue;
                QVERIFY2(!label->geometry().intersects(other->geometry()) ||
                             label->x() >= other->x(), // a control under the label's start is the template's
                         qPrintable(label->text() + " covers " + other->objectName()));
            }
        }
    }

    // Writing the members into the controls raises no change handling.
    void initialUpdateStoresNothing() {
        VigrelRecord& r = newScratch(KIND_WEBSITE);
        std::strcpy(r.szHost, "www.example.com"); // the URL rule would change it if it ran
        r.bSendMail = 1;
        // A byte copy of the record taken before the pages are built, for comparison afterwards.
        const VigrelRecord before = r;
        // Each page is built and at once destroyed. Only construction and initial update run, with
        // no user change.
        for (int page : {142, 143, 144, 146, 147}) makePage(page);
        // Byte-for-byte equality shows that building the pages stored nothing.
        QCOMPARE(std::memcmp(&before, &r, sizeof r), 0);
        QVERIFY(kit::takeShownMessages().isEmpty());
    }
};

// Creates the application the pages and message boxes need, then runs every private slot with its
// data rows.
QTEST_MAIN(PagesConventionTest)
#include "pages_convention_test.moc"
