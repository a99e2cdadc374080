// launch_test.cpp - the failure launch: arguments split without a shell, programs started
// directly, documents and URLs handed to the desktop's opener.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/shell_launch.h"
#include "probe/point_args.h"
#include "probe/point_ops.h"
#include "support/files.h"
#include "support/probe_items.h"

using namespace testsupport;

namespace {

// A script that writes each of its arguments on a line of out.
void writeRecorder(const std::string& path, const std::string& out) {
    // The output path is single-quoted in the script, and each argument is printed on its own
    // line, so the file shows exactly how the arguments were split.
    writeFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out + "'\n");
    chmod(path.c_str(), 0755);
}

// PATH for one test; restored on destruction.
struct PathScope {
    std::string old;
    // An unset PATH is saved as an empty string.
    explicit PathScope(const std::string& path) : old(std::getenv("PATH") ? std::getenv("PATH") : "") {
        setenv("PATH", path.c_str(), 1);
    }
    ~PathScope() { setenv("PATH", old.c_str(), 1); }
};

} // namespace

TEST(Launch, ArgumentsAreSplitLikeACommandLineWithoutAShell) {
    struct Case {
        const char* params;
        std::vector<std::string> args;
    };
    // Quotes group text and join it with the text next to them; an empty pair of quotes gives one
    // empty argument; a backslash before a quote gives a literal quote. The shell characters in
    // the last case stay ordinary words.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"a b", {"a", "b"}},
        {"  a   b  ", {"a", "b"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"\"", {""}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},
        {"$(touch /tmp/x) ; rm -rf / | cat", {"$(touch", "/tmp/x)", ";", "rm", "-rf", "/", "|", "cat"}},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::splitArguments(c.params), c.args) << c.params;
    // A null parameter string gives no arguments at all.
    EXPECT_TRUE(platform::splitArguments(nullptr).empty());
}

TEST(Launch, TheFirstMarkerBecomesTheResultCode) {
    struct Case {
        const char* params;
        unsigned code;
        const char* out;
    };
    // Only the first "ERRO;" is replaced by the code in decimal; "ERRO" without the semicolon is
    // left as it is.
    const Case cases[] = {
        {"ERRO;", 31, "31"},
        {"--code=ERRO; --again=ERRO;", 0, "--code=0 --again=ERRO;"},
        {"no marker", 255, "no marker"},
        {"ERRO", 5, "ERRO"},
        {"", 7, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(sondel::substituteResult(c.params, c.code), c.out) << c.params;
}

TEST(Launch, ProgramsDocumentsAndUrls) {
    TempDir dir;
    std::string bin = dir.file("bin");
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    std::string programOut = dir.file("program.out");
    std::string openerOut = dir.file("opener.out");
    writeRecorder(bin + "/notify-admin", programOut);
    writeRecorder(bin + "/xdg-open", openerOut);
    std::string document = dir.file("report.txt");
    writeFile(document, "text");
    PathScope path(bin);

    // Results above 32 mean success. The program is found on the test PATH and receives the split
    // words verbatim: $(id) is not expanded and ERRO; is not replaced.
    EXPECT_GT(platform::shellOpen("notify-admin", "\"two words\" $(id) ERRO;", 1), 32);
    ASSERT_TRUE(eventually([&] { return readFile(programOut).size() > 0; }, std::chrono::seconds(5)));
    EXPECT_EQ(readFile(programOut), "two words\n$(id)\nERRO;\n") << "no shell sees the parameters";

    // A document goes to the xdg-open recorder with its path alone; the "ignored" parameters are
    // not passed on.
    EXPECT_GT(platform::shellOpen(document.c_str(), "ignored", 1), 32);
    ASSERT_TRUE(eventually([&] { return readFile(openerOut).size() > 0; }, std::chrono::seconds(5)));
    EXPECT_EQ(readFile(openerOut), document + "\n");

    // The old output is removed, so the wait below sees only the opener's output for the URL.
    std::remove(openerOut.c_str());
    EXPECT_GT(platform::shellOpen("http://127.0.0.1/status?x=1&y=2", nullptr, 1), 32);
    ASSERT_TRUE(eventually([&] { return readFile(openerOut).size() > 0; }, std::chrono::seconds(5)));
    EXPECT_EQ(readFile(openerOut), "http://127.0.0.1/status?x=1&y=2\n");

    // An empty name, an absolute path that does not exist, and a bare name found nowhere on PATH
    // all give the file-not-found code.
    EXPECT_EQ(platform::shellOpen("", nullptr, 1), platform::kShellFileNotFound);
    EXPECT_EQ(platform::shellOpen("/no/such/program", nullptr, 1), platform::kShellFileNotFound);
    EXPECT_EQ(platform::shellOpen("no-such-program-anywhere", nullptr, 1), platform::kShellFileNotFound);
    {
        // With PATH set to a directory that does not exist, no xdg-open can be found, so a
        // document that exists has no opener.
        PathScope empty(dir.file("empty"));
        EXPECT_EQ(platform::shellOpen(document.c_str(), nullptr, 1), platform::kShellNoAssociation)
            << "a document without an opener";
    }
}

TEST(Launch, DocumentsAreOpenedNeverRun) {
    TempDir dir;
    std::string bin = dir.file("bin");
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    std::string openerOut = dir.file("opener.out");
    writeRecorder(bin + "/xdg-open", openerOut);
    std::string marker = dir.file("was run");
    // The document is an executable script, yet openDocument must still pass it to the opener.
    std::string document = dir.file("check.log"); // a log on a mount that marks every file executable
    writeFile(document, "#!/bin/sh\necho run > '" + marker + "'\n");
    chmod(document.c_str(), 0755);
    PathScope path(bin);

    EXPECT_GT(platform::openDocument(document.c_str()), 32);
    ASSERT_TRUE(eventually([&] { return readFile(openerOut).size() > 0; }, std::chrono::seconds(5)));
    EXPECT_EQ(readFile(openerOut), document + "\n");
    // Checked only after the opener has written its output, so a run of the script would have had
    // a chance to leave the marker.
    EXPECT_FALSE(fileExists(marker));
    EXPECT_EQ(platform::openDocument("/no/such/file.log"), platform::kShellFileNotFound);
    EXPECT_EQ(platform::openDocument(""), platform::kShellFileNotFound);

    // The failure launch still starts the same file as a program.
    EXPECT_GT(platform::shellOpen(document.c_str(), nullptr, 1), 32);
    EXPECT_TRUE(eventually([&] { return fileExists(marker); }, std::chrono::seconds(5)));
}

TEST(Launch, CallExecOfAPoint) {
    TempDir dir;
    std::string out = dir.file("exec.out");
    std::string tool = dir.file("tool");
    writeRecorder(tool, out);
    sondel::PointArgs a;
    a.name = "p";
    a.checkSeconds = 60;
    std::string log = dir.file("p.log");
    a.logFile = log.c_str();
    CAllPoint p(a);
    // A point with no program set gives -1.
    EXPECT_EQ(p.CallExec(), -1) << "no program set";
    EXPECT_EQ(p.SetExecInfo(tool.c_str(), "code ERRO;", 1, 5), 0);
    // The result set here replaces ERRO; in the parameters, so the tool receives "code" and "52".
    p.m_nResult = 52;
    EXPECT_GT(p.CallExec(), 32);
    ASSERT_TRUE(eventually([&] { return readFile(out).size() > 0; }, std::chrono::seconds(5)));
    EXPECT_EQ(readFile(out), "code\n52\n");
    // Clearing the program with null values returns CallExec to -1.
    EXPECT_EQ(p.SetExecInfo(nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(p.CallExec(), -1);
}
