// The vector kernels of this build. They exist on x86, in 32-bit and in 64-bit code alike, and
// in WebAssembly built with SIMD; the scalar kernel (decoder.h) exists everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "EncdDecd/decoder.h"

#if defined(__x86_64__) || defined(__i386__)
#define B64PDF_X86 1
#else
#define B64PDF_X86 0
#endif

// The web build sets it: its SIMD kernel's unit alone is compiled with SIMD.
#ifndef B64PDF_WASM_SIMD
#define B64PDF_WASM_SIMD 0
#endif

namespace b64pdf::base64 {

#if B64PDF_X86
// AVX2 with POPCNT.
std::size_t DecodeAvx2(const std::uint8_t* in, std::size_t n, std::uint8_t* out, Carry& carry);
std::size_t DecodePlainAvx2(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                            Carry& carry);
std::size_t FindSpecialAvx2(const std::uint8_t* in, std::size_t n);
std::size_t FindTextRunAvx2(const std::uint8_t* in, std::size_t n, std::size_t& run,
                            std::size_t need);
// AVX-512 F, BW, VBMI and VBMI2 with POPCNT.
std::size_t DecodeAvx512(const std::uint8_t* in, std::size_t n, std::uint8_t* out, Carry& carry);
std::size_t DecodePlainAvx512(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                              Carry& carry);
std::size_t FindSpecialAvx512(const std::uint8_t* in, std::size_t n);
std::size_t FindTextRunAvx512(const std::uint8_t* in, std::size_t n, std::size_t& run,
                              std::size_t need);

// Whether this CPU has the instructions of a kernel and the system saves the registers that it
// uses.
bool CpuRunsAvx2();
bool CpuRunsAvx512();
#endif

#if B64PDF_WASM_SIMD
// WebAssembly's 128-bit SIMD: a module that holds it loads only where the browser runs it.
std::size_t DecodeSimd128(const std::uint8_t* in, std::size_t n, std::uint8_t* out, Carry& carry);
std::size_t DecodePlainSimd128(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                               Carry& carry);
std::size_t FindSpecialSimd128(const std::uint8_t* in, std::size_t n);
std::size_t FindTextRunSimd128(const std::uint8_t* in, std::size_t n, std::size_t& run,
                               std::size_t need);
#endif

}  // namespace b64pdf::base64
