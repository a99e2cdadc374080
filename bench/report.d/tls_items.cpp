// tls_items.cpp - K web items checking one local HTTPS page every second, all started together:
// the CPU of their first checks, resident memory once they are done, and the CPU per later check.
//
// Usage: report_tls_items PORTS_FILE K [SECONDS=20]. PORTS_FILE is report_inet_servers'. The
// items trust a bundle of the system's CA store and the test CA, as a real machine's store
// would be, so that loading it costs what it costs there. Prints one JSON line:
// {"name": "tls_K", "items", "first_cpu_ms" (process CPU from the first AddPoint until every
// item ended its first check), "first_wall_ms", "rss_kb" (then), "later_cpu_ms" (per check,
// over SECONDS), "later_checks", "failures" (checks with a result other than 0), "failure_code"
// (the result of the last of them)}.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "measure.h"
#include "platform/inet.h"
#include "platform/message_target.h"
#include "support/files.h"
#include "support/probe_items.h"

namespace {

constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";
constexpr uint32_t kMsg = 1325;

// Counts the begin and end notifications of every slot and the failed ends.
class Counter : public platform::MessageTarget {
public:
    explicit Counter(size_t slots) : m_ends(slots) {}
    bool post(uint32_t, uintptr_t wParam, intptr_t lParam) override {
        if (wParam == NOTIFY_BEGIN) {
            ++m_begins;
        } else if (lParam >= 0 && static_cast<size_t>(lParam) < m_ends.size()) {
            if (m_ends[static_cast<size_t>(lParam)]++ == 0) ++m_firstDone;
            CWebPoint* p = Query_Interface()->GetPoints(0)[lParam];
            if (p && !p->isChecking() && p->m_nResult.load() != 0) {
                ++m_failures;
                m_lastFailure = p->m_nResult.load();
            }
        }
        return true;
    }
    std::atomic<long> m_begins{0};
    std::atomic<long> m_firstDone{0};
    std::atomic<long> m_failures{0};
    std::atomic<int> m_lastFailure{0};

private:
    std::vector<std::atomic<int>> m_ends;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: report_tls_items PORTS_FILE K [SECONDS]\n");
        return 2;
    }
    const auto keys = report::readKeys(argv[1]);
    const int items = std::atoi(argv[2]);
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 20;
    if (items < 1 || items > 1024 || !keys.count("https") || !keys.count("ca_file")) {
        std::fprintf(stderr, "report_tls_items: bad arguments or ports file\n");
        return 2;
    }
    testsupport::TempDir dir;
    const std::string bundle = dir.file("bundle.pem");
    testsupport::writeFile(bundle, testsupport::readFile(kSystemBundle) + testsupport::readFile(keys.at("ca_file")));
    platform::setInetCaFile(bundle.c_str());

    auto counter = std::make_unique<Counter>(1024);
    if (Query_Interface()->Init() != 0) return 1;
    Query_Interface()->SetNotify(counter.get(), kMsg);
    testsupport::Item it;
    it.name = "tls";
    it.port = static_cast<uint16_t>(std::atoi(keys.at("https").c_str()));
    it.path = "/index.html";
    it.https = 1;
    it.checkSeconds = 1;
    it.logFile = "/dev/null";

    const double cpu0 = report::cpuMs(), wall0 = report::wallMs();
    for (int i = 0; i < items; ++i)
        if (it.addWeb() < 0) {
            std::fprintf(stderr, "AddPoint failed at %d\n", i);
            return 1;
        }
    const double limit = wall0 + 600e3;
    while (counter->m_firstDone.load() < items && report::wallMs() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double firstCpu = report::cpuMs() - cpu0, firstWall = report::wallMs() - wall0;
    const long rss = report::statusKb("VmRSS");

    const long begins1 = counter->m_begins.load();
    const double cpu1 = report::cpuMs();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long later = counter->m_begins.load() - begins1;
    const double laterCpu = later > 0 ? (report::cpuMs() - cpu1) / static_cast<double>(later) : 0;

    std::printf("{\"name\": \"tls_%d\", \"items\": %d, \"first_cpu_ms\": %.1f, \"first_wall_ms\": %.1f, "
                "\"rss_kb\": %ld, \"later_cpu_ms\": %.3f, \"later_checks\": %ld, \"failures\": %ld, "
                "\"failure_code\": %d}\n",
                items, items, firstCpu, firstWall, rss, laterCpu, later, counter->m_failures.load(),
                counter->m_lastFailure.load());
    std::fflush(stdout);
    Query_Interface()->SetNotify(nullptr, 0);
    _exit(0); // the workers are mid-check; nothing needs their end
}
