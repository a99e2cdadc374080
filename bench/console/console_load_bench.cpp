// console_load_bench.cpp - the console's frame and list view under the real engine with 64 live items.
//
// Usage: console_load_bench [SECONDS [--engine-only]]   (default 600; run as root: dovecot, port 25)
//        console_load_bench --write-config FOLDER   (a default.dat of 64 items, for start and exit timing)
// Starts local servers (nginx, an FTP server, dovecot, aiosmtpd on port 25, TCP listeners), makes
// 64 items of all five kinds, a quarter of them aimed at closed ports, registers them through the
// console's own registration with a check interval of 1 s, and runs the real CMainFrame for SECONDS.
// Prints JSON lines: start-up to a shown window with 64 rows, the user-interface thread's lateness
// (a 100 ms timer's delay: 99th percentile and worst; a finer timer costs the thread more than it
// shows), notifications per second, CPU (% of one core: the whole process, and the user-interface
// thread alone) and resident memory over the first and the last minute.
// bench/console/startup_exit.sh times the real program's start and exit.
#include "console/binding/probe_binding.h"
#include "console/binding/qt_message_target.h"
#include "console/frame/main_frame.h"
#include "console/store/config_record.h"
#include "console/store/config_store.h"
#include "console/store/record_text.h"
#include "console/view/pellimor_view.h"
#include "fixtures/dovecot_server.h"
#include "fixtures/ftp_fixture.h"
#include "fixtures/nginx_fixture.h"
#include "fixtures/smtpd_server.h"
#include "support/net_util.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace pellimor;

namespace {

constexpr int kItems = MAX_VIGRELS;
constexpr int kCheckSeconds = 1;
constexpr int kTimerMs = 100;
constexpr const char* kPopUser = "alice";
constexpr const char* kPopPassword = "s3cret";
// The SMTP check always connects to port 25: the server gets a loopback address of its own.
constexpr const char* kSmtpAddress = "127.0.0.77";

double cpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of the calling thread.
double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

long rssKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// A listener that accepts and closes every connection, so the TCP-port checks never fill a backlog.
class AcceptingListener {
public:
    AcceptingListener() : m_fd(testsupport::listenTcp("127.0.0.1", 0, 128, &m_port)) {
        m_thread = std::thread([this] {
            while (!m_stop) {
                const int c = ::accept(m_fd, nullptr, nullptr);
                if (c >= 0) ::close(c);
            }
        });
    }
    ~AcceptingListener() {
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    uint16_t port() const { return m_port; }

private:
    uint16_t m_port = 0;
    int m_fd;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct Servers {
    testsupport::NginxFixture nginx;
    testsupport::FtpFixture ftp;
    testsupport::DovecotServer dovecot;
    testsupport::SmtpdServer smtpd;
    AcceptingListener tcp;
    uint16_t closedPort = testsupport::freePort();

    bool start() {
        if (!nginx.start()) return failed("nginx", nginx.why());
        if (!ftp.start()) return failed("ftp", ftp.why());
        if (!dovecot.start(kPopUser, kPopPassword)) return failed("dovecot", dovecot.log());
        if (!smtpd.start(kSmtpAddress, 25)) return failed("aiosmtpd", smtpd.log());
        return true;
    }
    static bool failed(const char* what, const std::string& why) {
        std::fprintf(stderr, "%s did not start: %s\n", what, why.c_str());
        return false;
    }
};

// Item i: kinds in turn; every fourth item aims at a closed port and fails.
VigrelRecord makeItem(const Servers& s, int i) {
    VigrelRecord r{};
    r.nKind = i % kKindCount;
    const bool failing = i % 4 == 3;
    copyField(r.szName, ("item " + std::to_string(i)).c_str());
    r.nInterval = 1;
    r.nMailInterval = 20;
    r.nRunInterval = 20;
    std::string host = "127.0.0.1";
    switch (r.nKind) {
    case KIND_WEBSITE: {
        const uint16_t port = failing ? s.closedPort : s.nginx.http;
        host = "http://127.0.0.1:" + std::to_string(port) + "/index.html";
        copyField(r.szFindText, "Pellimor test page");
        break;
    }
    case KIND_FTP:
        r.wPort = failing ? s.closedPort : s.ftp.port;
        r.bLogon = 1;
        copyField(r.szUser, testsupport::kFtpUser);
        copyField(r.szPassword, testsupport::kFtpPassword);
        break;
    case KIND_POP3:
        r.wPort = failing ? s.closedPort : s.dovecot.port();
        copyField(r.szUser, kPopUser);
        copyField(r.szPassword, kPopPassword);
        break;
    case KIND_SMTP: // the check always connects to port 25; a failing item names an address without a server
        host = failing ? "127.0.0.254" : s.smtpd.address();
        r.wPort = 25;
        break;
    default:
        r.wPort = failing ? s.closedPort : s.tcp.port();
        break;
    }
    copyField(r.szHost, host.c_str());
    return r;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

// Counts the engine's notifications that reach the view.
class NotifyCounter : public QObject {
public:
    long count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == NotifyEvent::eventType()) ++count;
        return false;
    }
};

} // namespace

// default.dat in folder with 64 items of every kind aimed at loopback, at their New intervals.
int writeConfig(const char* folder) {
    Servers none;
    ConfigImage image{};
    for (int i = 0; i < kItems; ++i) {
        image.records[i] = makeItem(none, i);
        image.records[i].nInterval = 10;
    }
    image.nCount = kItems;
    setConfigFolder(folder);
    if (LoadConfigImage() != 0) return 1; // creates the file when it is missing
    g_ConfigImage = image;
    return SaveConfigImage() == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--write-config") == 0) return writeConfig(argv[2]);
    const int seconds = argc > 1 ? std::max(70, std::atoi(argv[1])) : 600;
    // --engine-only: the same items and registration without the frame and view, as a baseline.
    const bool engineOnly = argc > 2 && std::strcmp(argv[2], "--engine-only") == 0;
    setenv("PELLIMOR_SOURCE_DIR", PELLIMOR_SOURCE_DIR, 0);
    Servers servers;
    if (!servers.start()) return 1;
    setenv("SSL_CERT_FILE", servers.nginx.caFile().c_str(), 1);

    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pellimor");

    // The image holds the 64 items before the frame is made, as after a load.
    g_ConfigImage = ConfigImage{};
    for (int i = 0; i < kItems; ++i) g_ConfigImage.records[i] = makeItem(servers, i);
    g_ConfigImage.nCount = kItems;
    setCheckSecondsOverride(kCheckSeconds);

    NotifyCounter counter;
    if (engineOnly) {
        if (!bindProbeModules(QCoreApplication::applicationDirPath().toStdString())) return 1;
        for (int i = 0; i < kItems; ++i) registerVigrel(g_ConfigImage.records[i]);
    } else {
        auto* frame = new CMainFrame;
        frame->show();
        QApplication::processEvents();
        const double startMs = sinceStart.nsecsElapsed() / 1e6;
        const int rows = frame->m_pListView ? frame->m_pListView->topLevelItemCount() : 0;
        std::printf("{\"name\": \"start_to_window\", \"ms\": %.1f, \"rows\": %d}\n", startMs, rows);
        if (frame->m_pListView) frame->m_pListView->installEventFilter(&counter);
    }

    std::vector<double> lateness;
    lateness.reserve(static_cast<size_t>(seconds) * 1000 / kTimerMs);
    QElapsedTimer tick;
    tick.start();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(kTimerMs);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const double elapsed = tick.nsecsElapsed() / 1e6;
        tick.restart();
        lateness.push_back(std::max(0.0, elapsed - kTimerMs));
    });
    timer.start();

    // Warm-up of 10 s, then the first and the last minute are measured.
    struct Sample {
        double wall, cpu, uiCpu;
        long rss, notifications;
    };
    std::vector<Sample> samples;
    QElapsedTimer wall;
    wall.start();
    auto sample = [&] { samples.push_back({wall.nsecsElapsed() / 1e9, cpuSeconds(), threadCpuSeconds(), rssKb(), counter.count}); };
    QTimer::singleShot(10'000, sample);
    QTimer::singleShot(70'000, sample);
    QTimer::singleShot((seconds - 60) * 1000, sample);
    QTimer::singleShot(seconds * 1000, [&] {
        sample();
        timer.stop();
        app.quit();
    });
    app.exec();

    const auto rate = [](const Sample& a, const Sample& b, double v) { return v / (b.wall - a.wall); };
    const Sample &s0 = samples[0], &s1 = samples[1], &s2 = samples[2], &s3 = samples[3];
    std::printf("{\"name\": \"ui_lateness\", \"p99_ms\": %.2f, \"worst_ms\": %.2f, \"samples\": %zu}\n",
                percentile(lateness, 0.99), percentile(lateness, 1.0), lateness.size());
    std::printf("{\"name\": \"notifications\", \"per_second\": %.1f}\n",
                rate(s0, s3, static_cast<double>(s3.notifications - s0.notifications)));
    std::printf("{\"name\": \"cpu_process\", \"first_minute_pct\": %.2f, \"last_minute_pct\": %.2f}\n",
                100 * rate(s0, s1, s1.cpu - s0.cpu), 100 * rate(s2, s3, s3.cpu - s2.cpu));
    std::printf("{\"name\": \"cpu_ui_thread\", \"first_minute_pct\": %.2f, \"last_minute_pct\": %.2f}\n",
                100 * rate(s0, s1, s1.uiCpu - s0.uiCpu), 100 * rate(s2, s3, s3.uiCpu - s2.uiCpu));
    std::printf("{\"name\": \"rss\", \"first_kb\": %ld, \"last_kb\": %ld, \"growth_pct\": %.2f}\n", s1.rss, s3.rss,
                100.0 * (s3.rss - s1.rss) / std::max(1L, s1.rss));
    std::fflush(stdout);
    return 0;
}
