// server_hold.h - keeps a server holder alive until it is told to stop, and writes its ports file.
#ifndef BENCH_REPORT_SERVER_HOLD_H
#define BENCH_REPORT_SERVER_HOLD_H

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace report {

// The holder ends when its parent ends, and at the latest after this long.
constexpr unsigned kMaxLifeSeconds = 3 * 3600;

inline volatile sig_atomic_t g_stopAsked = 0;

inline void onStopSignal(int) { g_stopAsked = 1; }

// Call first: the holder gets SIGTERM when the report script ends, however it ends.
inline void bindToParent() { prctl(PR_SET_PDEATHSIG, SIGTERM); }

// Writes text to path through a temporary name, so that a reader sees all of it or nothing.
inline bool writeAtomically(const std::string& path, const std::string& text) {
    std::string tmp = path + ".part";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    return ok && std::rename(tmp.c_str(), path.c_str()) == 0;
}

// Waits for SIGTERM, SIGINT, SIGHUP or the life limit; returns so that the fixtures' destructors
// stop the servers. The signals are blocked only now, after the servers were started, so that
// the servers themselves keep the default handling.
inline void waitForStop() {
    struct sigaction sa {};
    sa.sa_handler = &onStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGALRM}) sigaction(s, &sa, nullptr);
    sigset_t block, old;
    sigemptyset(&block);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGALRM}) sigaddset(&block, s);
    sigprocmask(SIG_BLOCK, &block, &old);
    alarm(kMaxLifeSeconds);
    if (!g_stopAsked && getppid() != 1) sigsuspend(&old);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

} // namespace report

#endif
