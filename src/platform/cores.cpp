/*
 * Caps the system's core count by the environment, read at each call.
 */
#include "platform/cores.h"

#include <algorithm>
#include <cstdlib>

namespace b64pdf {

unsigned UsableCores() {
    const unsigned cores = SystemCores();
    const char* cap = std::getenv("B64PDF_CORES");
    if (cap == nullptr) return cores;
    const long wanted = std::strtol(cap, nullptr, 10);
    // Text with no leading number parses as 0: no cap.
    return wanted > 0 ? std::min(cores, static_cast<unsigned>(wanted)) : cores;
}

}  // namespace b64pdf
