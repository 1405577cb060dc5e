/*
 * Counts the cores in the process's affinity mask, or gives 1 where no mask can be had.
 */
#include "platform/cores.h"

#include <sched.h>

#include <algorithm>

namespace b64pdf {

unsigned SystemCores() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return 1;
#elif defined(CPU_COUNT)
    cpu_set_t set;
    CPU_ZERO(&set);
    // Fails also where the kernel's mask is wider than cpu_set_t.
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
#else
    return 1;
#endif
}

}  // namespace b64pdf
