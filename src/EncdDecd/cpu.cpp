// What the CPU offers and what the system saves: a vector kernel runs only where both hold.
#include "EncdDecd/kernels.h"

#if B64PDF_X86

#include <cpuid.h>

namespace b64pdf::base64 {

namespace {

struct Registers {
    unsigned a = 0, b = 0, c = 0, d = 0;
};

Registers Cpuid(unsigned leaf) {
    Registers r;
    __cpuid_count(leaf, 0, r.a, r.b, r.c, r.d);
    return r;
}

bool Bit(unsigned word, unsigned bit) {
    return (word >> bit & 1U) != 0;
}

// XCR0: the register state that the system saves and restores for every thread.
std::uint64_t EnabledState() {
    unsigned low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return static_cast<std::uint64_t>(high) << 32 | low;
}

struct Features {
    bool avx2 = false;
    bool avx512 = false;
};

Features Detect() {
    Features f;
    if (__get_cpuid_max(0, nullptr) < 7) return f;
    const Registers basic = Cpuid(1);
    // XGETBV exists only where the system turned on OSXSAVE.
    if (!Bit(basic.c, 27) || !Bit(basic.c, 28) || !Bit(basic.c, 23))
        return f;  // OSXSAVE, AVX, POPCNT
    const std::uint64_t state = EnabledState();
    const bool ymm = (state & 0x06) == 0x06;  // SSE and AVX state
    const bool zmm = (state & 0xE6) == 0xE6;  // and the opmasks and both halves of the ZMM state
    const Registers extended = Cpuid(7);
    f.avx2 = ymm && Bit(extended.b, 5);
    f.avx512 = zmm && Bit(extended.b, 16) && Bit(extended.b, 30)  // F, BW
               && Bit(extended.c, 1) && Bit(extended.c, 6);       // VBMI, VBMI2
    return f;
}

const Features& Cpu() {
    static const Features features = Detect();
    return features;
}

}  // namespace

bool CpuRunsAvx2() {
    return Cpu().avx2;
}

bool CpuRunsAvx512() {
    return Cpu().avx512;
}

}  // namespace b64pdf::base64

#endif
