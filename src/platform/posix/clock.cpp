/*
 * Splits a single reading of the real-time clock into local date and time fields, so that the
 * milliseconds belong to the same second as the rest.
 */
#include "platform/clock.h"

#include <time.h>

namespace b64pdf {

TSystemTime GetLocalClock() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    TSystemTime t;
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    t.Year = static_cast<std::uint16_t>(local.tm_year + 1900);
    t.Month = static_cast<std::uint16_t>(local.tm_mon + 1);
    t.Day = static_cast<std::uint16_t>(local.tm_mday);
    t.Hour = static_cast<std::uint16_t>(local.tm_hour);
    t.Minute = static_cast<std::uint16_t>(local.tm_min);
    // A leap second reads as 60; the stamp keeps to 0..59.
    t.Second = static_cast<std::uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    // Cut off, not rounded: 999999999 ns gives 999, never 1000.
    t.Millisecond = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
    return t;
}

}  // namespace b64pdf
