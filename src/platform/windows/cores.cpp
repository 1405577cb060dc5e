/*
 * Counts the processors that this process's affinity mask lets it run on, and answers 1 where
 * there is no count.
 */
#include "platform/cores.h"

#include <windows.h>

#include <algorithm>
#include <bit>

namespace b64pdf {

unsigned SystemCores() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) return 1;
    return std::max(static_cast<unsigned>(std::popcount(process)), 1u);
}

}  // namespace b64pdf
