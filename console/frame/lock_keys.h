// lock_keys.h - the keyboard's Caps, Num and Scroll Lock indicators, where the display has them.
#ifndef PELLIMOR_LOCK_KEYS_H
#define PELLIMOR_LOCK_KEYS_H

#include <optional>

namespace pellimor {

struct LockKeys {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// The indicators as the display shows them now; nothing when the display has none to tell
// (a display other than X11, or one without the keyboard extension).
std::optional<LockKeys> readLockKeys();

} // namespace pellimor

#endif
