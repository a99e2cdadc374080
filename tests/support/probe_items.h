// probe_items.h - items for the engine tests: every module's AddPoint behind one builder.
#ifndef TESTS_PROBE_ITEMS_H
#define TESTS_PROBE_ITEMS_H

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "sondel/points.h"
#include "support/files.h"
#include "sondel/sondel.h"

namespace testsupport {

// The settings of one item; add() registers it with the module of its kind.
struct Item {
    // Each test fills only the fields it needs. The rest keep these defaults, for example a check
    // every second and no run target.
    std::string name = "item";
    std::string host = "127.0.0.1";
    std::string path;
    uint16_t port = 0;
    int32_t logon = 0;
    std::string findText, user, password;
    // Passed on unchanged, null included, so the caller must keep the text they point at alive.
    const char* runTarget = nullptr;
    const char* runParams = nullptr;
    int32_t runSeconds = 0;
    std::string smtpServer, sender, mailTo, mailAccount, mailPassword;
    int32_t smtpLogon = 0;
    int32_t mailSeconds = 0;
    uint32_t ignoreCase = 0, https = 0;
    int32_t checkSeconds = 1;
    std::string logFile;

    // The pointer stays valid only while the string is unchanged and the item is alive, which
    // covers the AddPoint call it feeds.
    static const char* c(const std::string& s) { return s.c_str(); }

    // Each add function passes the fields in the order its module's AddPoint takes them and
    // returns that call's result, the slot. The tests treat a negative result as a failure.
    int32_t addPort() const {
        return Query_AllInterface()->AddPoint(c(name), c(host), port, runTarget, runParams, 0, runSeconds,
                                              c(smtpServer), c(sender), c(mailTo), c(mailAccount),
                                              c(mailPassword), smtpLogon, mailSeconds, checkSeconds, c(logFile));
    }
    int32_t addFtp() const {
        return Query_FtpInterface()->AddPoint(c(name), c(host), c(path), port, c(user), c(password), runTarget,
                                              runParams, 0, runSeconds, c(smtpServer), c(sender), c(mailTo),
                                              c(mailAccount), c(mailPassword), smtpLogon, mailSeconds,
                                              checkSeconds, c(logFile));
    }
    int32_t addWeb() const {
        // The Web module takes two more texts, passed here as empty literals, and also takes
        // ignoreCase and https.
        return Query_Interface()->AddPoint(c(name), c(host), c(path), port, c(findText), "", "", c(user),
                                           c(password), runTarget, runParams, 0, runSeconds, c(smtpServer),
                                           c(sender), c(mailTo), c(mailAccount), c(mailPassword), smtpLogon,
                                           mailSeconds, ignoreCase, https, checkSeconds, c(logFile));
    }
    int32_t addPop3() const {
        return Query_Pop3Interface()->AddPoint(c(name), c(host), port, c(user), c(password), runTarget,
                                               runParams, 0, runSeconds, c(smtpServer), c(sender), c(mailTo),
                                               c(mailAccount), c(mailPassword), smtpLogon, mailSeconds,
                                               checkSeconds, c(logFile));
    }
    int32_t addSmtp() const {
        return Query_SmtpInterface()->AddPoint(c(name), c(host), port, logon, c(user), c(password), runTarget,
                                               runParams, 0, runSeconds, c(smtpServer), c(sender), c(mailTo),
                                               c(mailAccount), c(mailPassword), smtpLogon, mailSeconds,
                                               checkSeconds, c(logFile));
    }
};

// Lines of a log file, each with its CR LF removed; an unfinished last line is kept as is.
inline std::vector<std::string> logLines(const std::string& path) {
    // Splits on CR LF only. "a\r\nb" gives {"a", "b"}, and "a\r\n" gives {"a"} with no empty last
    // entry, because the loop ends once start reaches the size. A lone LF stays inside its line,
    // and a missing file gives no lines.
    std::vector<std::string> out;
    std::string all = readFile(path);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find("\r\n", start);
        if (end == std::string::npos) {
            out.push_back(all.substr(start));
            break;
        }
        out.push_back(all.substr(start, end - start));
        // Skips the two characters of the CR LF.
        start = end + 2;
    }
    return out;
}

// Polls cond every 20 ms for at most timeout; true when it held.
template <class F> bool eventually(F cond, std::chrono::milliseconds timeout) {
    auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last try after the deadline, so a zero timeout still tests once and a condition that
    // turned true during the final sleep still counts.
    return cond();
}

} // namespace testsupport

#endif
