// notify_slots.cpp - generations and begun-check counts of the point slots.
#include "console/binding/notify_slots.h"

#include <atomic>

#include "sondel/sondel.h"

namespace pellimor {

// Ties the console's slot range to the engine's point table, so isPointSlot accepts exactly the
// slots the engine can post.
static_assert(kPointSlots == SONDEL_MAX_POINTS);

namespace {

struct SlotCounters {
    std::atomic<uint32_t> generation{0};
    std::atomic<uint32_t> checksBegun{0};
};

SlotCounters& counters(int32_t kind, intptr_t slot) {
    // One flat table indexed kind*1024+slot: kind 2, slot 5 gives entry 2053. There is no range
    // check here, so every caller tests isPointSlot first.
    static SlotCounters* table = new SlotCounters[kKindCount * kPointSlots]; // never freed: workers post late
    return table[kind * kPointSlots + slot];
}

} // namespace

uint32_t slotGeneration(int32_t kind, intptr_t slot) {
    return isPointSlot(kind, slot) ? counters(kind, slot).generation.load() : 0;
}

uint32_t slotChecksBegun(int32_t kind, intptr_t slot) {
    return isPointSlot(kind, slot) ? counters(kind, slot).checksBegun.load() : 0;
}

uint32_t notePosted(int32_t kind, intptr_t slot, uintptr_t wParam) {
    if (!isPointSlot(kind, slot)) return 0;
    SlotCounters& c = counters(kind, slot);
    // Only begin messages are counted, but every message gets the current generation.
    if (wParam == NOTIFY_BEGIN) c.checksBegun.fetch_add(1);
    return c.generation.load();
}

void retireSlot(int32_t kind, intptr_t slot) {
    // Incrementing makes every message stamped earlier differ from the slot's generation from now
    // on.
    if (isPointSlot(kind, slot)) counters(kind, slot).generation.fetch_add(1);
}

} // namespace pellimor
