// local_time.h - the local date and time of a moment, field by field (the SYSTEMTIME of the engine).
#ifndef PLATFORM_LOCAL_TIME_H
#define PLATFORM_LOCAL_TIME_H

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace platform {

struct SystemTime {
    uint16_t wYear;
    uint16_t wMonth;     // 1..12
    uint16_t wDayOfWeek; // 0 = Sunday
    uint16_t wDay;       // 1..31
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

// The local time now, as the clock shows it.
SystemTime getLocalTime();

// Formats t with strftime's format in the C locale (English names) into out (cap bytes).
// The local time is taken as the clock shows it, daylight-saving included.
// Returns the length written, 0 (and an empty text) when t is invalid or does not fit.
size_t formatLocalTime(const SystemTime& t, const char* format, char* out, size_t cap);

// Formats the moment 'when' as local time; the same contract as formatLocalTime.
size_t formatNow(std::time_t when, const char* format, char* out, size_t cap);

} // namespace platform

#endif
