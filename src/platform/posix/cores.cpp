#include "platform/cores.h"

#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace b64pdf {

unsigned UsableCores() {
#ifdef __linux__
    // `taskset` narrows the affinity, which the count of the machine's cores does not show.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        return count > 0 ? static_cast<unsigned>(count) : 1;
    }
#endif
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

}  // namespace b64pdf
