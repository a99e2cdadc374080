// report_checks.cpp - the engine's checks timed one by one on constructed points, for bench/report.
//
// Usage: report_checks INET_PORTS MAIL_PORTS RUNS [ITEM...]. Prints one JSON line per item:
//   http https ftp pop3 smtp smtp_login   median wall and CPU per passing check
//   pop3_wrong smtp_wrong                 the same with a refused password (code 66, 58)
//   silent                                one SMTP check against a server that never speaks
//   big                                   resident memory while a web check and a layer read
//                                         go through the 200 MB body
// Checks run on the calling thread, one after another, as a point's worker runs them.
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "measure.h"
#include "platform/inet.h"
#include "probe/checks.h"
#include "probe/inet/inet_points.h"
#include "probe/mail/mail_test_util.h"
#include "support/net_util.h"

namespace {

constexpr double kMaxSecondsPerItem = 60;

std::map<std::string, std::string> g_inet;
std::map<std::string, std::string> g_mail;

uint16_t portOf(const std::map<std::string, std::string>& keys, const char* key) {
    auto it = keys.find(key);
    return it == keys.end() ? 0 : static_cast<uint16_t>(std::atoi(it->second.c_str()));
}

// Sets the peak resident size back to the present one; false when the kernel does not allow it.
bool resetPeak() {
    int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return ok;
}

std::unique_ptr<CWebPoint> webPoint(bool https, const char* path, const char* text) {
    testsupport::WebSpec s;
    s.https = https;
    s.port = portOf(g_inet, https ? "https" : "http");
    s.path = path;
    s.findText = text;
    return testsupport::makeWebPoint(s);
}

void measureWeb(const char* name, bool https, int runs) {
    std::shared_ptr<CWebPoint> p = webPoint(https, "/index.html", g_inet["page_text"].c_str());
    report::measure(name, runs, kMaxSecondsPerItem, [p] {
        uint8_t r = testsupport::runCheck(*p);
        return report::Outcome{r == 0, r};
    });
}

void measureFtp(int runs) {
    testsupport::FtpSpec f;
    f.port = portOf(g_inet, "ftp");
    f.user = g_inet["ftp_user"].c_str();
    f.password = g_inet["ftp_password"].c_str();
    std::shared_ptr<CFtpPoint> p(testsupport::makeFtpPoint(f));
    report::measure("ftp", runs, kMaxSecondsPerItem, [p] {
        uint8_t r = testsupport::runCheck(*p);
        return report::Outcome{r == 0, r};
    });
}

void measurePop3(const char* name, const std::string& password, int expected, int runs) {
    sondel::PointArgs a = testsupport::checkArgs("127.0.0.1", portOf(g_mail, "pop3"), 110);
    a.user = g_mail["pop3_user"].c_str();
    a.password = password.c_str();
    auto p = std::make_shared<CPop3Point>(a);
    report::measure(name, runs, kMaxSecondsPerItem, [p, expected] {
        p->m_nResult = 0;
        sondel::CheckPop3(*p);
        int r = p->m_nResult;
        return report::Outcome{r == expected, r};
    });
}

void measureSmtp(const char* name, const char* portKey, bool logon, const std::string& password, int expected,
                 int runs) {
    sondel::PointArgs a = testsupport::checkArgs("127.0.0.1", portOf(g_mail, portKey), 25);
    a.logon = logon ? 1 : 0;
    a.user = g_mail["smtp_user"].c_str();
    a.password = password.c_str();
    auto p = std::make_shared<CSmtpPoint>(a);
    report::measure(name, runs, kMaxSecondsPerItem, [p, expected] {
        p->m_nResult = 0;
        int r = sondel::CheckSmtp(*p);
        return report::Outcome{r == expected, r};
    });
}

// One SMTP check against a listener whose connections complete in the backlog and hear nothing.
void measureSilent() {
    testsupport::Listener silent;
    CSmtpPoint p(testsupport::checkArgs("127.0.0.1", silent.port(), 25));
    double w = report::wallMs(), c = report::cpuMs();
    int r = sondel::CheckSmtp(p);
    std::printf("{\"name\": \"silent\", \"wall_ms\": %.1f, \"cpu_ms\": %.3f, \"code\": %d}\n", report::wallMs() - w,
                report::cpuMs() - c, r);
    std::fflush(stdout);
}

// Resident memory before, at the peak during, and after: a web check searching the 200 MB body
// for a text it does not hold, then a raw read of the whole body through the layer's windows.
void measureBig() {
    const std::string path = g_inet["big_path"];
    auto p = webPoint(false, path.c_str(), "text that is not in the body");
    testsupport::runCheck(*webPoint(false, "/index.html", "Pellimor")); // layer warm, as in a running worker
    long before = report::statusKb("VmRSS");
    bool peakReset = resetPeak();
    double w = report::wallMs();
    uint8_t r = testsupport::runCheck(*p);
    double checkMs = report::wallMs() - w;
    long checkPeak = report::statusKb("VmHWM");
    long after = report::statusKb("VmRSS");

    resetPeak();
    platform::InetHandle* s = platform::internetOpen("Halvenor", platform::kInetOpenTypePreconfig, "", "", 0);
    platform::InetHandle* c = platform::internetConnect(s, "127.0.0.1", portOf(g_inet, "http"), nullptr, nullptr,
                                                        platform::kInetServiceHttp, 0, 0);
    platform::InetHandle* q = c ? platform::httpOpenRequest(c, nullptr, path.c_str(), nullptr, "", nullptr, 0, 0)
                                : nullptr;
    unsigned long long total = 0;
    w = report::wallMs();
    if (q && platform::httpSendRequest(q, nullptr, 0, nullptr, 0)) {
        char window[8191];
        uint32_t got = 0;
        while (platform::internetReadFile(q, window, sizeof window, &got) && got > 0) total += got;
    }
    double readMs = report::wallMs() - w;
    if (s) platform::internetCloseHandle(s);
    long readPeak = report::statusKb("VmHWM");
    std::printf("{\"name\": \"big\", \"code\": %d, \"check_ms\": %.1f, \"rss_before_kb\": %ld, "
                "\"check_peak_kb\": %ld, \"rss_after_kb\": %ld, \"read_bytes\": %llu, \"read_ms\": %.1f, "
                "\"read_peak_kb\": %ld, \"peak_reset\": %s}\n",
                r, checkMs, before, checkPeak, after, total, readMs, readPeak, peakReset ? "true" : "false");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: report_checks INET_PORTS MAIL_PORTS RUNS [ITEM...]\n");
        return 2;
    }
    g_inet = report::readKeys(argv[1]);
    g_mail = report::readKeys(argv[2]);
    const int runs = std::atoi(argv[3]);
    std::vector<std::string> items(argv + 4, argv + argc);
    if (items.empty())
        items = {"http", "https", "ftp", "pop3", "smtp", "smtp_login", "pop3_wrong", "smtp_wrong", "silent", "big"};
    curl_global_init(CURL_GLOBAL_DEFAULT);
    platform::setInetCaFile(g_inet["ca_file"].c_str());
    const std::string popPassword = g_mail["pop3_password"];
    const std::string smtpPassword = g_mail["smtp_password"];
    for (const std::string& item : items) {
        if (item == "http") measureWeb("http", false, runs);
        else if (item == "https") measureWeb("https", true, runs);
        else if (item == "ftp") measureFtp(runs);
        else if (item == "pop3") measurePop3("pop3", popPassword, 0, runs);
        else if (item == "pop3_wrong") measurePop3("pop3_wrong", "wrong-password", 66, 10);
        else if (item == "smtp") measureSmtp("smtp", "smtp", false, smtpPassword, 0, runs);
        else if (item == "smtp_login") measureSmtp("smtp_login", "smtp_auth", true, smtpPassword, 0, runs);
        else if (item == "smtp_wrong") measureSmtp("smtp_wrong", "smtp_auth", true, "wrong-password", 58, 10);
        else if (item == "silent") measureSilent();
        else if (item == "big") measureBig();
        else std::fprintf(stderr, "unknown item %s\n", item.c_str());
    }
    return 0;
}
