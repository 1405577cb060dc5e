#include "platform/cores.h"

#include <windows.h>

#include <bit>
#include <cstdint>

namespace b64pdf {

unsigned UsableCores() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0 || process == 0)
        return 1;
    return static_cast<unsigned>(std::popcount(static_cast<std::uintptr_t>(process)));
}

}  // namespace b64pdf
