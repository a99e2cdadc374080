// action_due.h - when a failure action of a worker is due: tick arithmetic that holds across the wrap.
#ifndef SONDEL_ACTION_DUE_H
#define SONDEL_ACTION_DUE_H

#include <cstdint>

namespace sondel {

// One failure action's last run on a worker: none yet, or the tick count it ran at.
struct ActionClock {
    bool ran = false;
    uint32_t lastTick = 0;
};

// The least time between two runs of an action, in ms: a negative interval counts as 0, and
// one beyond what a 32-bit tick difference can show (about 49.7 days) as the longest it can.
constexpr uint32_t actionIntervalMs(int32_t seconds) {
    if (seconds <= 0) return 0;
    const uint64_t ms = static_cast<uint64_t>(seconds) * 1000u;
    return ms > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ms);
}

// Due when the action has not run since the worker started, whatever the tick count, or when
// the tick count has advanced by at least the interval since its last run (the unsigned
// difference, so a wrap of the count in between changes nothing).
constexpr bool actionDue(const ActionClock& clock, uint32_t now, int32_t intervalSeconds) {
    return !clock.ran || static_cast<uint32_t>(now - clock.lastTick) >= actionIntervalMs(intervalSeconds);
}

} // namespace sondel

#endif
