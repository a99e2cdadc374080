// local_time.cpp - local time from localtime_r, formatted in the C locale.
#include "platform/local_time.h"

#include <chrono>
#include <clocale>
#include <locale.h>
#include <mutex>

namespace platform {

namespace {

// mktime and localtime_r read the zone rules, which the C library may reload; one lock keeps
// those reloads out of each other's way on every runtime.
std::mutex g_zoneLock;

locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

size_t formatTm(const std::tm& tm, const char* format, char* out, size_t cap) {
    if (cap == 0) return 0;
    size_t n = strftime_l(out, cap, format, &tm, cLocale());
    if (n == 0) out[0] = '\0';
    return n;
}

} // namespace

SystemTime getLocalTime() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t secs = system_clock::to_time_t(now);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    {
        std::lock_guard<std::mutex> g(g_zoneLock);
        localtime_r(&secs, &tm);
    }
    SystemTime t{};
    t.wYear = static_cast<uint16_t>(tm.tm_year + 1900);
    t.wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
    t.wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
    t.wDay = static_cast<uint16_t>(tm.tm_mday);
    t.wHour = static_cast<uint16_t>(tm.tm_hour);
    t.wMinute = static_cast<uint16_t>(tm.tm_min);
    t.wSecond = static_cast<uint16_t>(tm.tm_sec);
    t.wMilliseconds = static_cast<uint16_t>(ms < 0 ? 0 : ms);
    return t;
}

size_t formatLocalTime(const SystemTime& t, const char* format, char* out, size_t cap) {
    std::tm tm{};
    tm.tm_year = t.wYear - 1900;
    tm.tm_mon = t.wMonth - 1;
    tm.tm_mday = t.wDay;
    tm.tm_hour = t.wHour;
    tm.tm_min = t.wMinute;
    tm.tm_sec = t.wSecond;
    tm.tm_isdst = -1; // as the clock showed it: let the zone rules decide
    std::time_t when;
    {
        std::lock_guard<std::mutex> g(g_zoneLock);
        when = mktime(&tm);
    }
    if (when == static_cast<std::time_t>(-1) || t.wYear == 0) {
        if (cap) out[0] = '\0';
        return 0;
    }
    return formatNow(when, format, out, cap);
}

size_t formatNow(std::time_t when, const char* format, char* out, size_t cap) {
    std::tm tm{};
    bool converted;
    {
        std::lock_guard<std::mutex> g(g_zoneLock);
        converted = localtime_r(&when, &tm) != nullptr;
    }
    if (!converted) {
        if (cap) out[0] = '\0';
        return 0;
    }
    return formatTm(tm, format, out, cap);
}

} // namespace platform
