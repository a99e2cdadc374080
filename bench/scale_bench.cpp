// scale_bench.cpp - 5 modules x 1024 points at a 60 s interval against local listening ports:
// checks made against checks due, worst lateness, CPU while the points wait, resident memory,
// and the cost of AddPoint, RemovePoint and RemoveAllPoints for 1024 points.
//
// Usage: scale_bench [seconds=180]
// The port module runs its own TCP connect; the other four modules run the same connect through
// the check seam, so that the run measures the frame (threads, pacing, logging), not the servers.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/net.h"
#include "platform/tick_clock.h"
#include "probe/check_hook.h"
#include "report.d/measure.h"
#include "support/probe_items.h"

using namespace std::chrono;
using testsupport::Item;

namespace {

// The module index used throughout is the one addTo maps. Index 0 is web, 1 is FTP, 2 is POP3, 3
// is SMTP and 4 is the port module, which is added through Query_AllInterface. The scale run adds
// 5 x 1024 = 5120 points.
constexpr int kModules = 5;
constexpr int kPerModule = 1024;
// Points are spread over the listeners by i % kListeners, so each of the 16 listeners serves 64
// points of every module, 320 in all.
constexpr int kListeners = 16;
// This is used both as each point's checkSeconds and in the due and lateness arithmetic, so
// changing it keeps the two consistent.
constexpr int kIntervalSeconds = 60;

// A listener on 127.0.0.(1+i) that accepts and closes every connection.
struct Acceptor {
    int fd = -1;
    uint16_t port = 0;
    std::string addr;
    std::thread thread;
    std::atomic<bool> stop{false};

    explicit Acceptor(int i) : addr("127.0.0." + std::to_string(1 + i)) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = inet_addr(addr.c_str());
        ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::listen(fd, 4096);
        // Reads back the port the kernel picked; items are pointed at this value.
        socklen_t len = sizeof sa;
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
        // stop is only tested between accepts, so a blocked accept must be woken by close() for
        // the loop to end.
        thread = std::thread([this] {
            while (!stop) {
                int c = ::accept(fd, nullptr, nullptr);
                if (c >= 0) ::close(c);
            }
        });
    }
    // stop is set before the shutdown. The accept that the shutdown wakes then returns with an
    // error, and the loop exits instead of blocking again. Only after that does join return.
    void close() {
        stop = true;
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        thread.join();
    }
};

// Holds the start of each check made through the seam, keyed by point address. The mutex is there
// because the hook runs on the modules' worker threads.
struct Starts {
    std::mutex lock;
    std::vector<std::pair<const void*, uint32_t>> ticks; // point, start tick
    void record(const void* p) {
        uint32_t t = platform::tickCount();
        std::lock_guard<std::mutex> g(lock);
        ticks.emplace_back(p, t);
    }
};

Starts g_starts;

// The hook that replaces the check for the four hooked modules. It records the start, then stores
// result 0 when the TCP connect to the point's host and port succeeds and 31 otherwise.
void connectCheck(sondel::PointCore& p, int32_t, void*) {
    g_starts.record(&p);
    int fd = platform::openTcpSocket();
    in_addr a{};
    bool ok = fd >= 0 && platform::resolveIPv4(p.m_pszHost, &a) == platform::Resolve::Ok &&
              platform::connectTcp(fd, a, p.m_wPort);
    platform::closeSocket(fd);
    p.m_nResult.store(ok ? 0 : 31);
}

// Process CPU time, user plus system, in seconds.
double cpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double msSince(steady_clock::time_point t) { return duration<double, std::milli>(steady_clock::now() - t).count(); }

int32_t addTo(int module, const Item& it) {
    switch (module) {
    case 0: return it.addWeb();
    case 1: return it.addFtp();
    case 2: return it.addPop3();
    case 3: return it.addSmtp();
    default: return it.addPort();
    }
}

} // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 180;
    testsupport::TempDir dir;
    std::vector<Acceptor*> acceptors;
    for (int i = 0; i < kListeners; ++i) acceptors.push_back(new Acceptor(i));

    Query_Interface()->Init();
    Query_FtpInterface()->Init();
    Query_Pop3Interface()->Init();
    Query_SmtpInterface()->Init();
    Query_AllInterface()->Init();
    // The port module is deliberately left unhooked, so it makes its own connect and is not seen
    // by g_starts.
    for (sondel::Module m : {sondel::Module::Web, sondel::Module::Ftp, sondel::Module::Pop3, sondel::Module::Smtp})
        sondel::setCheckHook(m, &connectCheck, nullptr);

    // Cost of the table operations for 1024 points of one module.
    auto itemFor = [&](int module, int i) {
        Item it;
        const Acceptor& a = *acceptors[i % kListeners];
        it.name = "p" + std::to_string(module) + "-" + std::to_string(i);
        it.host = a.addr;
        it.port = a.port;
        it.checkSeconds = kIntervalSeconds;
        it.logFile = dir.file("m" + std::to_string(module) + ".log");
        return it;
    };
    // The table-cost points log to a separate file, so that m4.log holds only lines from the scale
    // run.
    auto tableItemFor = [&](int module, int i) {
        Item it = itemFor(module, i);
        it.logFile = dir.file("table.log");
        return it;
    };
    auto t0 = steady_clock::now();
    for (int i = 0; i < kPerModule; ++i) addTo(4, tableItemFor(4, i));
    double addMs = msSince(t0);
    // First checks come 1 s after AddPoint. Waiting 2.5 s lets them finish, so the removals are
    // timed on points that are all waiting.
    std::this_thread::sleep_for(milliseconds(2500)); // all first checks done: every worker waits
    t0 = steady_clock::now();
    // Removes by slot 0 to 1023, the slots the 1024 adds above are expected to have taken.
    for (int i = 0; i < kPerModule; ++i) Query_AllInterface()->RemovePoint(i);
    double removeOneByOneMs = msSince(t0);
    for (int i = 0; i < kPerModule; ++i) addTo(4, tableItemFor(4, i));
    std::this_thread::sleep_for(milliseconds(2500));
    t0 = steady_clock::now();
    Query_AllInterface()->RemoveAllPoints();
    double removeAllMs = msSince(t0);
    {
        // Drops any start recorded before the scale run, so that starts holds only scale-run
        // checks.
        std::lock_guard<std::mutex> g(g_starts.lock);
        g_starts.ticks.clear();
    }

    // The scale run.
    std::vector<std::pair<const void*, uint32_t>> added; // point, tick when added
    // Tick values are treated as milliseconds. All comparisons below are made relative to runStart
    // in unsigned arithmetic, so a wrap of the tick counter does not break them.
    uint32_t runStart = platform::tickCount();
    for (int m = 0; m < kModules; ++m)
        for (int i = 0; i < kPerModule; ++i) {
            int32_t slot = addTo(m, itemFor(m, i));
            if (slot < 0) {
                std::fprintf(stderr, "AddPoint failed: %d\n", slot);
                return 1;
            }
            const void* p = nullptr;
            switch (m) {
            // The stored address is the same object connectCheck records as &p, which is how
            // starts are matched to points.
            case 0: p = Query_Interface()->GetPoints(0)[slot]; break;
            case 1: p = Query_FtpInterface()->GetPoints(0)[slot]; break;
            case 2: p = Query_Pop3Interface()->GetPoints(0)[slot]; break;
            case 3: p = Query_SmtpInterface()->GetPoints(0)[slot]; break;
            default: p = Query_AllInterface()->GetPoints(0)[slot]; break;
            }
            // Points are added module by module, so the first 4 x 1024 entries belong to the
            // hooked modules.
            added.emplace_back(p, platform::tickCount());
        }
    uint32_t addedAll = platform::tickCount() - runStart;

    // CPU while every point waits: from 15 s to 55 s after the start, between two rounds.
    std::this_thread::sleep_for(milliseconds(15000));
    double cpu0 = cpuSeconds();
    auto w0 = steady_clock::now();
    std::this_thread::sleep_for(milliseconds(40000));
    // This is the share of one core. For example, 0.4 s of CPU over 40 s of wall time gives 0.01,
    // which prints as 1 %.
    double waitCpuShare = (cpuSeconds() - cpu0) / (msSince(w0) / 1000.0);
    long rss = report::statusKb("VmRSS");
    // With the default 180 s, the run sleeps another 125 s. With 55 s or less, the run ends right
    // after the CPU window.
    int remaining = seconds - 55;
    if (remaining > 0) std::this_thread::sleep_for(std::chrono::seconds(remaining));
    uint32_t runEnd = platform::tickCount();
    std::vector<std::pair<const void*, uint32_t>> starts;
    {
        std::lock_guard<std::mutex> g(g_starts.lock);
        starts = g_starts.ticks;
    }

    // The port module's own checks are not seen by the seam: count them from its log lines.
    size_t portLines = testsupport::logLines(dir.file("m4.log")).size();
    // Due: the first check 1 s after AddPoint, then one per interval; a check counts as due once
    // it would be a second late at the end of the run.
    size_t due = 0, dueSeam = 0;
    double worstLateMs = 0;
    for (size_t k = 0; k < added.size(); ++k) {
        uint32_t at = added[k].second;
        size_t n = 0;
        // A check scheduled at t is counted when t + 1 s is no later than runEnd. Example: a point
        // added at runStart + 500 with runEnd at runStart + 180000 has checks at 1500, 61500 and
        // 121500, which gives 3; 181500 is excluded.
        for (uint32_t t = at + 1000; t + 1000 - runStart <= runEnd - runStart; t += kIntervalSeconds * 1000u) ++n;
        due += n;
        if (k < 4u * kPerModule) dueSeam += n;
        std::vector<uint32_t> mine;
        for (const auto& s : starts)
            if (s.first == added[k].first) mine.push_back(s.second);
        // Sorting by offset from runStart keeps the order correct across a tick wrap.
        std::sort(mine.begin(), mine.end(), [&](uint32_t a, uint32_t b) { return a - runStart < b - runStart; });
        for (size_t i = 0; i < mine.size(); ++i) {
            uint32_t expected = at + 1000 + static_cast<uint32_t>(i) * kIntervalSeconds * 1000u;
            // The signed cast makes an early check negative. Because worstLateMs starts at 0, an
            // early check never counts as late.
            double late = static_cast<int32_t>(mine[i] - expected);
            worstLateMs = std::max(worstLateMs, late);
        }
    }
    // Total checks are the seam starts plus the port module's log lines.
    size_t made = starts.size() + portLines;

    std::printf("scale run: %d points, interval %d s, %d s\n", kModules * kPerModule, kIntervalSeconds, seconds);
    // addedAll is a tick difference, printed as milliseconds.
    std::printf("  AddPoint x5120 took              %u ms\n", addedAll);
    std::printf("  checks made / due                 %zu / %zu\n", made, due);
    std::printf("  checks through the seam made/due  %zu / %zu\n", starts.size(), dueSeam);
    std::printf("  worst lateness of a check         %.0f ms\n", worstLateMs);
    std::printf("  CPU while 5120 points wait        %.2f %% of one core\n", waitCpuShare * 100.0);
    std::printf("  resident memory                   %.1f MB\n", rss / 1024.0);
    std::printf("1024 points of one module:\n");
    std::printf("  AddPoint x1024                    %.1f ms\n", addMs);
    std::printf("  RemovePoint x1024 (waiting)       %.1f ms\n", removeOneByOneMs);
    std::printf("  RemoveAllPoints (1024 waiting)    %.1f ms\n", removeAllMs);

    // All points of every module are removed before the acceptors are closed below.
    for (const sondel::Module m : {sondel::Module::Web, sondel::Module::Ftp, sondel::Module::Pop3,
                                   sondel::Module::Smtp, sondel::Module::Port}) {
        switch (m) {
        case sondel::Module::Web: Query_Interface()->RemoveAllPoints(); break;
        case sondel::Module::Ftp: Query_FtpInterface()->RemoveAllPoints(); break;
        case sondel::Module::Pop3: Query_Pop3Interface()->RemoveAllPoints(); break;
        case sondel::Module::Smtp: Query_SmtpInterface()->RemoveAllPoints(); break;
        default: Query_AllInterface()->RemoveAllPoints(); break;
        }
    }
    for (Acceptor* a : acceptors) a->close();
    return 0;
}
