// lock_keys.cpp - lock-key indicators read through the X keyboard extension.
#include "console/frame/lock_keys.h"

#include <QGuiApplication>

#ifdef PELLIMOR_HAVE_XKB
#include <X11/XKBlib.h>
#endif

namespace pellimor {

#ifdef PELLIMOR_HAVE_XKB

namespace {

// Indicator bits by name, looked up once per display.
struct IndicatorBits {
    // The display the cached indices belong to. When readLockKeys sees another display, it looks
    // the names up again.
    Display* display = nullptr;
    // -1 means the indicator was not found, and bit() then reports it as off.
    int caps = -1, num = -1, scroll = -1;
};

// Interns the indicator's name as an atom and asks the keyboard extension for its bit index.
// Returns -1 when the lookup fails.
int indicatorIndex(Display* display, const char* name) {
    int index = -1;
    Bool on = False;
    const Atom atom = XInternAtom(display, name, False);
    if (!XkbGetNamedIndicator(display, atom, &index, &on, nullptr, nullptr)) return -1;
    return index;
}

// Shifting by a negative count or by 32 or more would be undefined for the state word, so such
// indices read as off.
bool bit(unsigned state, int index) {
    return index >= 0 && index < 32 && (state >> index) & 1u;
}

} // namespace

std::optional<LockKeys> readLockKeys() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return std::nullopt;
    // Only the indicator indices are cached between calls. The state itself is read fresh every
    // time.
    static IndicatorBits bits;
    if (bits.display != display) {
        bits.display = display;
        bits.caps = indicatorIndex(display, "Caps Lock");
        bits.num = indicatorIndex(display, "Num Lock");
        bits.scroll = indicatorIndex(display, "Scroll Lock");
    }
    unsigned state = 0;
    if (XkbGetIndicatorState(display, XkbUseCoreKbd, &state) != Success) return std::nullopt;
    return LockKeys{bit(state, bits.caps), bit(state, bits.num), bit(state, bits.scroll)};
}

#else

std::optional<LockKeys> readLockKeys() {
    return std::nullopt;
}

#endif

} // namespace pellimor
