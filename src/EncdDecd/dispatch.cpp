// The one place that picks the kernel: its decoder and its finder of special bytes.
#include <cstdlib>
#include <cstring>

#include "EncdDecd/decoder.h"
#include "EncdDecd/kernels.h"

namespace b64pdf::base64 {

namespace {

bool Always() {
    return true;
}

// From slow to fast: the last one that runs here is the default.
constexpr KernelInfo kKernels[] = {
    {"scalar", DecodeScalar, DecodePlainScalar, FindSpecialScalar, FindTextRunScalar, Always,
     ""},
#if B64PDF_X86
    {"avx2", DecodeAvx2, DecodePlainAvx2, FindSpecialAvx2, FindTextRunAvx2, CpuRunsAvx2,
     "AVX2 and POPCNT"},
    {"avx512", DecodeAvx512, DecodePlainAvx512, FindSpecialAvx512, FindTextRunAvx512,
     CpuRunsAvx512, "AVX-512 F, BW, VBMI and VBMI2 with POPCNT"},
#endif
#if B64PDF_WASM_SIMD
    {"simd128", DecodeSimd128, DecodePlainSimd128, FindSpecialSimd128, FindTextRunSimd128, Always,
     "WebAssembly SIMD"},
#endif
};

const KernelInfo& Choose() {
    if (const char* forced = std::getenv("B64PDF_KERNEL")) {
        for (const auto& k : kKernels)
            if (std::strcmp(forced, k.name) == 0 && k.supported()) return k;
    }
    const KernelInfo* best = &kKernels[0];
    for (const auto& k : kKernels)
        if (k.supported()) best = &k;
    return *best;
}

}  // namespace

std::span<const KernelInfo> Kernels() {
    return kKernels;
}

const KernelInfo& ActiveKernel() {
    static const KernelInfo& chosen = Choose();
    return chosen;
}

}  // namespace b64pdf::base64
