// One reading of the local clock, to the millisecond.
#pragma once

#include <cstdint>

namespace b64pdf {

struct TSystemTime {
    std::uint16_t Year = 0;
    std::uint16_t Month = 0;
    std::uint16_t Day = 0;
    std::uint16_t Hour = 0;
    std::uint16_t Minute = 0;
    std::uint16_t Second = 0;
    std::uint16_t Millisecond = 0;
};

TSystemTime GetLocalClock();

}  // namespace b64pdf
