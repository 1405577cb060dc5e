/*
 * Copies the system's local time, already split into calendar fields, into the program's own
 * TSystemTime, down to the millisecond.
 */
#include "platform/clock.h"

#include <windows.h>

namespace b64pdf {

TSystemTime GetLocalClock() {
    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    TSystemTime t;
    t.Year = st.wYear;
    t.Month = st.wMonth;
    t.Day = st.wDay;
    t.Hour = st.wHour;
    t.Minute = st.wMinute;
    t.Second = st.wSecond;
    t.Millisecond = st.wMilliseconds;
    return t;
}

}  // namespace b64pdf
