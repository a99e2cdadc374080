// notify_slots.h - the engine's notification messages, and what the console counts per point slot.
//
// DESIGN
// Each (kind, slot) has a generation and a count of begun checks, both atomic. A worker thread
// stamps every message it posts with the slot's generation and counts its begin messages; the
// user-interface thread retires a slot (next generation) once RemovePoint has returned, after
// which the removed point posts nothing more. A message whose generation is not the slot's
// current one therefore belongs to a removed point and is dropped.
#ifndef PELLIMOR_NOTIFY_SLOTS_H
#define PELLIMOR_NOTIFY_SLOTS_H

#include "console/store/config_record.h"

#include <array>
#include <cstdint>

namespace pellimor {

constexpr uint32_t WM_WEB_NOTIFY = 1325;
constexpr uint32_t WM_FTP_NOTIFY = 1326;
constexpr uint32_t WM_POP3_NOTIFY = 1327;
constexpr uint32_t WM_SMTP_NOTIFY = 1328;
constexpr uint32_t WM_PORT_NOTIFY = 1329;

constexpr int32_t kPointSlots = 1024;

// The message of each kind's module, indexed by item kind.
constexpr std::array<uint32_t, kKindCount> kNotifyMessages{{
    WM_WEB_NOTIFY,  // KIND_WEBSITE
    WM_FTP_NOTIFY,  // KIND_FTP
    WM_POP3_NOTIFY, // KIND_POP3
    WM_SMTP_NOTIFY, // KIND_SMTP
    WM_PORT_NOTIFY, // KIND_PORT
}};
static_assert(kNotifyMessages.size() == static_cast<size_t>(kKindCount));

// The item kind whose module posts msg, or -1.
constexpr int32_t kindOfNotifyMessage(uint32_t msg) {
    for (size_t k = 0; k < kNotifyMessages.size(); ++k)
        if (kNotifyMessages[k] == msg) return static_cast<int32_t>(k);
    return -1;
}

constexpr bool isPointSlot(int32_t kind, intptr_t slot) {
    return kind >= 0 && kind < kKindCount && slot >= 0 && slot < kPointSlots;
}

// Any thread. The slot's current generation; 0 outside the table.
uint32_t slotGeneration(int32_t kind, intptr_t slot);
// Any thread. Begin messages posted for the slot so far, over all its points; 0 outside the table.
uint32_t slotChecksBegun(int32_t kind, intptr_t slot);
// Poster's thread: counts a begin message (wParam 1) and returns the generation to stamp.
uint32_t notePosted(int32_t kind, intptr_t slot, uintptr_t wParam);
// User-interface thread, after RemovePoint returned: messages stamped before are stale from now on.
void retireSlot(int32_t kind, intptr_t slot);

} // namespace pellimor

#endif
