// log_test.cpp - log lines of every module, result texts, time text, alert texts, shared files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <regex>
#include <string>
#include <unistd.h>

#include "probe/alert_text.h"
#include "probe/check_hook.h"
#include "probe/log_line.h"
#include "probe/text_buffer.h"
#include "support/probe_items.h"
#include "support/recording_target.h"

using namespace testsupport;
using sondel::Module;

namespace {

// Check hook that ignores its second argument and stores the byte that ctx points to as the
// point's result, so every check ends with the code the test chose; the byte must stay alive until
// the hook is cleared again.
void failWith(sondel::PointCore& p, int32_t, void* ctx) { p.m_nResult.store(*static_cast<uint8_t*>(ctx)); }

// Sends the item to the add method of the given module and returns the slot it got; any other
// module value gives -100, which fails the callers' ASSERT_GE(slot, 0).
int32_t addTo(Module m, const Item& it) {
    switch (m) {
    case Module::Web: return it.addWeb();
    case Module::Ftp: return it.addFtp();
    case Module::Pop3: return it.addPop3();
    case Module::Smtp: return it.addSmtp();
    case Module::Port: return it.addPort();
    default: return -100;
    }
}

// Same dispatch as addTo for removal; Port points are removed through Query_AllInterface, the
// interface that also holds them in the other tests.
int32_t removeFrom(Module m, int32_t slot) {
    switch (m) {
    case Module::Web: return Query_Interface()->RemovePoint(slot);
    case Module::Ftp: return Query_FtpInterface()->RemovePoint(slot);
    case Module::Pop3: return Query_Pop3Interface()->RemovePoint(slot);
    case Module::Smtp: return Query_SmtpInterface()->RemovePoint(slot);
    case Module::Port: return Query_AllInterface()->RemovePoint(slot);
    default: return -100;
    }
}

// Calls Init on all five module interfaces so that a test can add points to any of them.
void initAll() {
    Query_Interface()->Init();
    Query_FtpInterface()->Init();
    Query_Pop3Interface()->Init();
    Query_SmtpInterface()->Init();
    Query_AllInterface()->Init();
}

// Whole-field pattern for the time text: weekday name, comma, month name, two-digit day, comma,
// four-digit year, two spaces, then hh:mm:ss; regex_match below requires the entire field to fit.
const std::regex kTimeText("[A-Z][a-z]+day, [A-Z][a-z]+ [0-3][0-9], [0-9]{4}  [0-2][0-9]:[0-5][0-9]:[0-5][0-9]");

} // namespace

// Of codes 0 to 299 only 0 and 25 have a text and every other code gives the empty string; ~0u
// checks that a code far past the range also gives the empty text.
TEST(ResultTexts, WholeRangeAndBeyond) {
    for (unsigned code = 0; code < 300; ++code) {
        const char* expected = code == 0 ? "STATE OK" : code == 25 ? "String not found" : "";
        EXPECT_STREQ(sondel::ResultTextTable(code), expected) << code;
    }
    EXPECT_STREQ(sondel::ResultTextTable(~0u), "");
}

// The expected texts read SystemTime as year, month, weekday, day, hour, minute, second and a last
// zero field, e.g. month 7, weekday 4 and day 1 give "Thursday, July 01".
TEST(TimeText, EnglishNamesAndTheClockAsItShowed) {
    // TZ is set to a zone with summer time and tzset() makes the C library read it; both are
    // undone at the end so later tests run without this zone.
    ASSERT_EQ(setenv("TZ", "Europe/Berlin", 1), 0);
    tzset();
    struct Case {
        platform::SystemTime t;
        const char* text;
    };
    const Case cases[] = {
        {{2004, 3, 2, 2, 14, 5, 9, 0}, "Tuesday, March 02, 2004  14:05:09"},
        // Summer time: the text shows the clock's hour, not one more.
        {{2004, 7, 4, 1, 14, 5, 9, 0}, "Thursday, July 01, 2004  14:05:09"},
        {{2026, 12, 2, 15, 0, 0, 0, 0}, "Tuesday, December 15, 2026  00:00:00"},
    };
    for (const Case& c : cases) {
        char out[sondel::TIME_TEXT_BYTES];
        sondel::formatTimeText(c.t, out);
        EXPECT_STREQ(out, c.text);
    }
    // Filled with "x" first, so the check below proves formatTimeText wrote the empty text and did
    // not just leave the buffer alone.
    char out[sondel::TIME_TEXT_BYTES] = "x";
    // A value-initialised SystemTime has every field zero, including month and day, which cannot
    // be converted.
    sondel::formatTimeText(platform::SystemTime{}, out);
    EXPECT_STREQ(out, "") << "a time that cannot be converted gives the empty text";
    unsetenv("TZ");
    tzset();
}

// For each module and target a hook forces the case's code, one point is added, its first log line
// is awaited, and the line is split into the fixed head, the time text, the elapsed digits and the
// fixed tail.
TEST(LogLine, EveryModuleTargetAndCode) {
    initAll();
    struct Case {
        Module module;
        uint16_t port;
        const char* path;
        uint8_t code;
        const char* head; // the line up to the time text
        const char* tail; // the line after the elapsed time; a failure with no program: a failed launch
    };
    // The heads show the target forms: Port writes host and port as two fields, even port 0; Ftp
    // and Web build a URL where port 0 adds no ":port" and an Ftp path is placed after the slash;
    // Pop3 and Smtp URLs carry no trailing slash. Only code 25 has a text in the tail, and code 0
    // ends with "STATE OK;" and no EXECUTE ERROR field.
    const Case cases[] = {
        {Module::Port, 3389, "", 31, "svc; 127.0.0.1; 3389; ", "; 31; ; EXECUTE ERROR;"},
        {Module::Port, 0, "", 0, "svc; 127.0.0.1; 0; ", "; 0; STATE OK;"},
        {Module::Ftp, 0, "", 19, "svc; FTP://127.0.0.1/; ", "; 19; ; EXECUTE ERROR;"},
        {Module::Ftp, 2121, "pub/file.txt", 0, "svc; FTP://127.0.0.1:2121/pub/file.txt; ", "; 0; STATE OK;"},
        {Module::Web, 0, "/", 25, "svc; HTTP://127.0.0.1/; ", "; 25; String not found; EXECUTE ERROR;"},
        {Module::Web, 8080, "/a/b.html", 4, "svc; HTTP://127.0.0.1:8080/a/b.html; ", "; 4; ; EXECUTE ERROR;"},
        {Module::Pop3, 0, "", 66, "svc; POP3://127.0.0.1; ", "; 66; ; EXECUTE ERROR;"},
        {Module::Pop3, 995, "", 0, "svc; POP3://127.0.0.1:995; ", "; 0; STATE OK;"},
        {Module::Smtp, 0, "", 53, "svc; SMTP://127.0.0.1; ", "; 53; ; EXECUTE ERROR;"},
        {Module::Smtp, 2525, "", 0, "svc; SMTP://127.0.0.1:2525; ", "; 0; STATE OK;"},
    };
    for (const Case& c : cases) {
        // A fresh folder per case keeps each case's log to its own single line.
        TempDir dir;
        // The hook receives the address of this local; it stays valid until the hook is cleared at
        // the end of the iteration.
        uint8_t code = c.code;
        sondel::setCheckHook(c.module, &failWith, &code);
        Item it;
        it.name = "svc";
        it.port = c.port;
        it.path = c.path;
        // With an hourly period no second check runs while the test waits, so the file holds
        // exactly one line.
        it.checkSeconds = 3600;
        it.logFile = dir.file("svc.log");
        int32_t slot = addTo(c.module, it);
        ASSERT_GE(slot, 0);
        // A CR LF in the file means one whole line has been written.
        ASSERT_TRUE(eventually([&] { return readFile(it.logFile).find("\r\n") != std::string::npos; },
                               std::chrono::seconds(5)));
        // The point is removed before the hook is cleared and before the final read, so no further
        // check can add to the file.
        removeFrom(c.module, slot);
        sondel::setCheckHook(c.module, nullptr, nullptr);
        std::string all = readFile(it.logFile);
        // The first CR LF must be the last two bytes, e.g. "abc\r\n" has size 5 and find gives 3:
        // exactly one line.
        ASSERT_EQ(all.size() - 2, all.find("\r\n")) << "one line, ended by CR LF: " << all;
        std::string line = all.substr(0, all.size() - 2);
        // rfind with start 0 only matches at position 0, so this is a prefix test.
        ASSERT_EQ(line.rfind(c.head, 0), 0u) << line;
        std::string rest = line.substr(std::strlen(c.head));
        // The time text holds ", " but never "; ", so the first "; " after the head ends it.
        size_t timeEnd = rest.find("; ");
        ASSERT_NE(timeEnd, std::string::npos) << line;
        EXPECT_TRUE(std::regex_match(rest.substr(0, timeEnd), kTimeText)) << line;
        std::string afterTime = rest.substr(timeEnd + 2);
        // Elapsed time runs up to the next ';', and the tail is compared from that ';' to the end
        // of the line.
        size_t elapsedEnd = afterTime.find(';');
        std::string elapsed = afterTime.substr(0, elapsedEnd);
        EXPECT_TRUE(std::regex_match(elapsed, std::regex("[0-9]+"))) << line;
        EXPECT_EQ(afterTime.substr(elapsedEnd), c.tail) << line;
    }
}

// A point without logFile logs to "<name>.log" in the working folder at the time it is added; a
// log path in folders that do not exist leaves the point without a log but still checking.
TEST(LogLine, DefaultPathIsTheNameInTheCurrentFolderAndMissingFoldersLogNothing) {
    initAll();
    TempDir dir;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The working folder is changed only around the two adds and restored before any assertion on
    // their slots, so a failed assertion does not leave the process in the temporary folder.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    uint8_t code = 31;
    sondel::setCheckHook(Module::Port, &failWith, &code);
    RecordingTarget ends;
    // ends records every message the Port module posts, so the test can look for the end of a
    // check on slot b.
    Query_AllInterface()->SetNotify(&ends, 1329);
    Item named;
    named.name = "mail";
    named.checkSeconds = 3600;
    // Copied from named so that it keeps the hourly period; only name and log path differ.
    Item lost = named;
    lost.name = "lost";
    lost.logFile = dir.file("no/such/folder/lost.log");
    lost.runTarget = "/bin/true";
    int32_t a = named.addPort();
    int32_t b = lost.addPort();
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0) << "a log that cannot be opened does not stop the point";
    // mail.log appearing in the temporary folder proves the default path was taken from the folder
    // that was current at the add.
    ASSERT_TRUE(eventually([&] { return !logLines(dir.file("mail.log")).empty(); }, std::chrono::seconds(5)));
    // The point whose log could not be opened holds -1 as its log descriptor.
    EXPECT_EQ(Query_AllInterface()->GetPoints(0)[b]->m_hLogFile, -1);
    // Waits until a NOTIFY_END posted for slot b shows up.
    ASSERT_TRUE(ends.waitUntil([&](const std::vector<Posted>& posts) {
        for (const Posted& p : posts)
            if (p.lParam == b && p.wParam == NOTIFY_END) return true;
        return false;
    }, std::chrono::seconds(5))) << "the point without a log still checks";
    // Points are removed before the hook and the notify target are cleared, so no check still
    // running can use them.
    Query_AllInterface()->RemovePoint(a);
    Query_AllInterface()->RemovePoint(b);
    sondel::setCheckHook(Module::Port, nullptr, nullptr);
    Query_AllInterface()->SetNotify(nullptr, 0);
    // Neither the missing folder nor any of its parents was created.
    EXPECT_FALSE(fileExists(dir.file("no")));
}

// Sixteen points in two modules write to one file every second; every line must start with the
// name and end with the success tail, which fails as soon as two writes mix inside a line.
TEST(LogLine, PointsOfTwoModulesShareOneFileLineByLine) {
    initAll();
    TempDir dir;
    uint8_t code = 0;
    sondel::setCheckHook(Module::Port, &failWith, &code);
    sondel::setCheckHook(Module::Smtp, &failWith, &code);
    // A 600-character name makes each line long, so writes that are split or mixed would show up
    // as a line that does not start with the name.
    std::string longName(600, 'n');
    Item it;
    it.name = longName;
    it.checkSeconds = 1;
    it.logFile = dir.file("shared.log");
    std::vector<int32_t> ports, smtps;
    for (int i = 0; i < 8; ++i) {
        ports.push_back(it.addPort());
        smtps.push_back(it.addSmtp());
    }
    // 48 lines are three checks for each of the 16 points.
    ASSERT_TRUE(eventually([&] { return logLines(it.logFile).size() >= 48; }, std::chrono::seconds(10)));
    for (int i = 0; i < 8; ++i) {
        Query_AllInterface()->RemovePoint(ports[i]);
        Query_SmtpInterface()->RemovePoint(smtps[i]);
    }
    sondel::setCheckHook(Module::Port, nullptr, nullptr);
    sondel::setCheckHook(Module::Smtp, nullptr, nullptr);
    std::string all = readFile(it.logFile);
    // The file ends with CR LF, so the last write was a whole line.
    ASSERT_EQ(all.compare(all.size() - 2, 2, "\r\n"), 0);
    for (const std::string& line : logLines(it.logFile)) {
        ASSERT_EQ(line.rfind(longName + "; ", 0), 0u) << "a line starts where another ended";
        // "; 0; STATE OK;" is 14 characters long, so this compares exactly the success tail.
        ASSERT_EQ(line.compare(line.size() - 14, 14, "; 0; STATE OK;"), 0) << line.substr(line.size() - 40);
    }
}

// With 2000-character name, host and path the formatted line must be cut to the buffer: its length
// becomes LOG_LINE_BYTES - 1 and it still ends with CR LF.
TEST(LogLine, ALineNeverOutgrowsItsBuffer) {
    char line[sondel::LOG_LINE_BYTES] = "";
    std::string huge(2000, 'h');
    // PointView fields are name, host, port, path, user and result code, in the same order as in
    // the alert test below.
    sondel::PointView v{huge.c_str(), huge.c_str(), 80, huge.c_str(), nullptr, 31};
    platform::SystemTime t{2004, 3, 2, 2, 14, 5, 9, 0};
    const sondel::ModuleRow& web = sondel::moduleRow(Module::Web);
    // Three kinds of line are formatted one after another into the same buffer; the checks read it
    // after WriteLogLine, so they cover what the last format and the write leave in it.
    sondel::FormatLogLine(line, sondel::LOG_CHECK, web, v, 5, t);
    sondel::FormatLogLine(line, sondel::LOG_MAIL_OK, web, v, 0, t);
    sondel::FormatLogLine(line, 7, web, v, 0, t);
    std::mutex lock;
    // /dev/null takes the write without creating a file.
    int devNull = open("/dev/null", O_WRONLY);
    sondel::WriteLogLine(line, devNull, lock);
    close(devNull);
    std::string text(line);
    EXPECT_EQ(text.size(), sondel::LOG_LINE_BYTES - 1);
    EXPECT_EQ(text.compare(text.size() - 2, 2, "\r\n"), 0) << "a cut line still ends with CR LF";
}

// The subject is the name, " error detect time: " and the time text; the body layout depends on
// the module.
TEST(AlertText, SubjectAndBodyOfEveryModule) {
    platform::SystemTime t{2004, 3, 2, 2, 14, 5, 9, 0};
    char subject[sondel::ALERT_SUBJECT_BYTES];
    sondel::formatAlertSubject(subject, "shop", t);
    EXPECT_STREQ(subject, "shop error detect time: Tuesday, March 02, 2004  14:05:09");

    struct Case {
        Module module;
        uint16_t port;
        const char* path;
        const char* user;
        unsigned code;
        const char* body;
    };
    // Port has no leading space and says "Query : "; Ftp and Web give a URL line, where port 21 or
    // 80 adds no ":port" and 443 or 2121 does; Pop3 and Smtp add a "user is" line only for a
    // non-empty user, and an Ftp user adds none; only code 25 has a message text.
    const Case cases[] = {
        {Module::Port, 3389, nullptr, nullptr, 31,
         "Query : rdp \r\nserver is : h.example, port is 3389\r\nerror code is : 31\r\n error message is : "},
        {Module::Ftp, 21, nullptr, "anna", 19,
         " Query rdp\r\n url is : FTP://h.example/\r\n error code is : 19\r\n error message is : "},
        {Module::Ftp, 2121, "pub/x", nullptr, 10,
         " Query rdp\r\n url is : FTP://h.example:2121/pub/x\r\n error code is : 10\r\n error message is : "},
        {Module::Web, 80, "/", nullptr, 25,
         " Query rdp\r\n url is : HTTP://h.example/\r\n error code is : 25\r\n error message is : String not found"},
        {Module::Web, 443, "/shop/index.html", nullptr, 23,
         " Query rdp\r\n url is : HTTP://h.example:443/shop/index.html\r\n error code is : 23\r\n error message is : "},
        {Module::Pop3, 110, nullptr, nullptr, 63,
         " POP3 Query : rdp \r\nserver is : h.example, port is 110\r\nerror code is : 63\r\n error message is : "},
        {Module::Pop3, 110, nullptr, "anna", 66,
         " POP3 Query : rdp \r\nserver is : h.example, port is 110\r\nuser is anna\r\n error code is : 66\r\n"
         " error message is : "},
        {Module::Smtp, 25, nullptr, "", 55,
         " SMTP Query : rdp \r\nserver is : h.example, port is 25\r\nerror code is : 55\r\n error message is : "},
        {Module::Smtp, 2525, nullptr, "ops", 58,
         " SMTP Query : rdp \r\nserver is : h.example, port is 2525\r\nuser is ops\r\n error code is : 58\r\n"
         " error message is : "},
    };
    for (const Case& c : cases) {
        char body[sondel::ALERT_BODY_BYTES];
        sondel::PointView v{"rdp", "h.example", c.port, c.path, c.user, c.code};
        sondel::formatAlertBody(body, sondel::moduleRow(c.module), v);
        EXPECT_STREQ(body, c.body);
    }
}
