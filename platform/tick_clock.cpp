// tick_clock.cpp - tick count from CLOCK_MONOTONIC with a settable offset.
#include "platform/tick_clock.h"

#include <atomic>
#include <ctime>

namespace platform {

namespace {

std::atomic<uint32_t> g_tickOffset{0};

uint32_t monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

} // namespace

uint32_t tickCount() { return monotonicMs() + g_tickOffset.load(std::memory_order_relaxed); }

// Unsigned wrap makes the offset work for any start: with the clock at 5000 and start 100 the
// offset is 2^32 - 4900, and 5000 plus it is 100 modulo 2^32.
void setTickStart(uint32_t start) { g_tickOffset.store(start - monotonicMs(), std::memory_order_relaxed); }

} // namespace platform
