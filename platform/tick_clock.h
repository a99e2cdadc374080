// tick_clock.h - the 32-bit millisecond tick count (GetTickCount), wrapping after 2^32 ms.
#ifndef PLATFORM_TICK_CLOCK_H
#define PLATFORM_TICK_CLOCK_H

#include <cstdint>

namespace platform {

// Milliseconds of the monotonic clock plus the seam's offset, modulo 2^32.
// All interval arithmetic on it is unsigned 32-bit.
uint32_t tickCount();

// Test seam: makes the next tickCount() return 'start' and the count run on from there.
void setTickStart(uint32_t start);

} // namespace platform

#endif
