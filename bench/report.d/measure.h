// measure.h - the ports file, clocks, resident memory, median wall and CPU time per call, and JSON
// result lines for the benchmarks.
#ifndef BENCH_REPORT_MEASURE_H
#define BENCH_REPORT_MEASURE_H

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace report {

// key=value lines of a ports file written by a server holder.
inline std::map<std::string, std::string> readKeys(const char* path) {
    std::map<std::string, std::string> keys;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

inline double clockMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}
inline double wallMs() { return clockMs(CLOCK_MONOTONIC); }
inline double cpuMs() { return clockMs(CLOCK_PROCESS_CPUTIME_ID); }

// A field of /proc/self/status in kB (VmRSS, VmHWM); -1 when missing.
inline long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line[n] == ':') return std::atol(line.c_str() + n + 1);
    return -1;
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// What one call reported: whether it passed, and its code (the check result, or 0).
struct Outcome {
    bool passed;
    int code;
};

// One warm-up call, then runs calls (at most maxSeconds in all); prints one JSON line:
// {"name", "wall_ms", "cpu_ms" (medians per call), "runs", "failures", "code" (of the last call)}.
inline void measure(const char* name, int runs, double maxSeconds, const std::function<Outcome()>& call) {
    Outcome last = call();
    std::vector<double> wall, cpu;
    int failures = 0;
    const double end = wallMs() + maxSeconds * 1e3;
    for (int i = 0; i < runs && wallMs() < end; ++i) {
        double w = wallMs(), c = cpuMs();
        last = call();
        cpu.push_back(cpuMs() - c);
        wall.push_back(wallMs() - w);
        if (!last.passed) ++failures;
    }
    std::printf("{\"name\": \"%s\", \"wall_ms\": %.4f, \"cpu_ms\": %.4f, \"runs\": %zu, \"failures\": %d, "
                "\"code\": %d}\n",
                name, median(wall), median(cpu), wall.size(), failures, last.code);
    std::fflush(stdout);
}

} // namespace report

#endif
