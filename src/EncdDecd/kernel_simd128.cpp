// The WebAssembly SIMD kernel (128-bit): 16 input bytes per step. A byte's membership in a set
// of bytes is two lookups by its high nibble (one row of bits per half of the low nibbles) and a
// test of its low nibble's bit; the alphabet's values come from a shift by high nibble. Each 16
// staged values (4 groups) decode to 12 bytes with shifts and one byte shuffle.
#include "EncdDecd/kernels.h"

#if B64PDF_WASM_SIMD

#include <wasm_simd128.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "EncdDecd/group.h"

#define B64PDF_LOOP __attribute__((always_inline)) inline
#include "EncdDecd/kernel_loop.h"

namespace b64pdf::base64 {

namespace {

// A set of bytes below 128, by high nibble: the bits of its low nibbles 0 to 7 in one row, 8 to
// 15 in the other. Rows 8 to 15 stay empty, so no byte from 0x80 up is in it.
struct ByteSet {
    std::array<std::uint8_t, 16> low{}, high{};
};
template <class InSet>
constexpr ByteSet MakeByteSet(InSet inSet) {
    ByteSet s;
    for (unsigned h = 0; h < 8; ++h)
        for (unsigned l = 0; l < 16; ++l)
            if (inSet(h << 4 | l)) (l < 8 ? s.low : s.high)[h] |= static_cast<std::uint8_t>(1U << (l & 7));
    return s;
}
constexpr ByteSet kBase64Set = MakeByteSet([](unsigned b) { return kValue[b] != kForeign; });
constexpr ByteSet kPlainSet = MakeByteSet([](unsigned b) { return kPlain[b]; });
constexpr ByteSet kTextSet = MakeByteSet([](unsigned b) { return kText[b]; });
constexpr std::array<std::uint8_t, 16> kBit = {1, 2, 4, 8, 16, 32, 64, 128,
                                               1, 2, 4, 8, 16, 32, 64, 128};

// Value minus character by high nibble, "+" and the digits taking theirs; "/" looks up entry 1
// and "=" takes one less than the digits.
constexpr std::array<std::int8_t, 16> kValueShift = {
    0, 63 - '/', 62 - '+', 52 - '0', -'A', -'A', 26 - 'a', 26 - 'a', 0, 0, 0, 0, 0, 0, 0, 0};

// For each 8-bit keep mask: the places of its set bits in order, then 16 (which gives 0).
struct KeepPlaces {
    std::uint8_t place[256][8];
};
constexpr KeepPlaces MakeKeepPlaces() {
    KeepPlaces t{};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned k = 0;
        for (unsigned bit = 0; bit < 8; ++bit)
            if ((m >> bit & 1U) != 0) t.place[m][k++] = static_cast<std::uint8_t>(bit);
        for (; k < 8; ++k) t.place[m][k] = 16;
    }
    return t;
}
constexpr KeepPlaces kKeep = MakeKeepPlaces();

struct SetVectors {
    v128_t low, high;
};

struct Constants {
    SetVectors base64, plain, text;
    v128_t bit, shift;
};

B64PDF_LOOP v128_t Load16(const void* p) {
    return wasm_v128_load(p);
}

B64PDF_LOOP SetVectors LoadSet(const ByteSet& s) {
    return {Load16(s.low.data()), Load16(s.high.data())};
}

// The bits of the bytes of `in` that are in the set.
B64PDF_LOOP std::uint16_t Members(const Constants& t, const SetVectors& s, v128_t in) {
    const v128_t high = wasm_u8x16_shr(in, 4);
    const v128_t low = wasm_v128_and(in, wasm_i8x16_splat(0x0F));
    const v128_t upperHalf = wasm_i8x16_gt(low, wasm_i8x16_splat(7));
    const v128_t row = wasm_v128_bitselect(wasm_i8x16_swizzle(s.high, high),
                                           wasm_i8x16_swizzle(s.low, high), upperHalf);
    const v128_t hit = wasm_v128_and(row, wasm_i8x16_swizzle(t.bit, low));
    return static_cast<std::uint16_t>(
        wasm_i8x16_bitmask(wasm_i8x16_ne(hit, wasm_i8x16_splat(0))));
}

struct Translated {
    v128_t values;          // 0 to 63, 64 for "="; anything for foreign bytes
    std::uint16_t foreign;  // a bit for each foreign byte
};

B64PDF_LOOP Translated Translate(const Constants& t, v128_t in) {
    const auto foreign = static_cast<std::uint16_t>(~Members(t, t.base64, in));
    const v128_t slash = wasm_i8x16_eq(in, wasm_i8x16_splat('/'));
    const v128_t pad = wasm_i8x16_eq(in, wasm_i8x16_splat('='));
    const v128_t index = wasm_i8x16_add(wasm_u8x16_shr(in, 4), slash);
    const v128_t shift = wasm_i8x16_swizzle(t.shift, index);
    return {wasm_i8x16_add(wasm_i8x16_add(in, shift), pad), foreign};
}

B64PDF_LOOP void Store8(std::uint8_t* p, std::uint64_t bytes) {
    std::memcpy(p, &bytes, 8);
}

// Stores the values of the bytes outside `foreign` at `dst`, in order; returns their count.
// Stores up to 16 bytes.
B64PDF_LOOP std::size_t Compact(v128_t values, std::uint16_t foreign, std::uint8_t* dst) {
    const auto keep = static_cast<std::uint16_t>(~foreign);
    const unsigned m0 = keep & 0xFFU, m1 = keep >> 8;
    std::uint8_t places[16];
    std::memcpy(places, kKeep.place[m0], 8);
    for (unsigned k = 0; k < 8; ++k)
        places[8 + k] = static_cast<std::uint8_t>(kKeep.place[m1][k] | 8U);
    const v128_t packed = wasm_i8x16_swizzle(values, Load16(places));
    Store8(dst, wasm_i64x2_extract_lane(packed, 0));
    Store8(dst + std::popcount(m0), wasm_i64x2_extract_lane(packed, 1));
    return static_cast<std::size_t>(std::popcount(keep));
}

// The per-width parts of the loops in kernel_loop.h.
struct Simd128 {
    static constexpr std::size_t kWidth = 16;
    using Vector = v128_t;
    using Mask = std::uint16_t;
    using Tables = Constants;

    B64PDF_LOOP static Tables LoadTables() {
        return {LoadSet(kBase64Set), LoadSet(kPlainSet), LoadSet(kTextSet), Load16(kBit.data()),
                Load16(kValueShift.data())};
    }

    B64PDF_LOOP static v128_t Load(const std::uint8_t* p) { return Load16(p); }

    B64PDF_LOOP static void Store(std::uint8_t* p, v128_t v) { wasm_v128_store(p, v); }

    B64PDF_LOOP static v128_t LoadTail(const std::uint8_t* p, std::size_t n) {
        std::uint8_t last[16] = {};
        std::copy(p, p + n, last);
        return Load(last);
    }

    B64PDF_LOOP static std::size_t GatherBlock(const Tables& t, const std::uint8_t* p,
                                               std::size_t, std::uint8_t* dst) {
        return GatherVector(t, Load(p), dst);
    }

    B64PDF_LOOP static std::size_t GatherVector(const Tables& t, v128_t in, std::uint8_t* dst) {
        const Translated block = Translate(t, in);
        if (block.foreign == 0) {
            Store(dst, block.values);
            return 16;
        }
        return Compact(block.values, block.foreign, dst);
    }

    B64PDF_LOOP static bool HasPad(v128_t values) {
        return wasm_v128_any_true(wasm_v128_and(values, wasm_i8x16_splat(0x40)));
    }

    B64PDF_LOOP static v128_t DecodeVector(const Tables&, v128_t values) {
        // Pairs of 6-bit values into 12 bits (the first high), then pairs of those into 24.
        const v128_t pairs = wasm_v128_or(
            wasm_i16x8_shl(wasm_v128_and(values, wasm_i16x8_splat(0x00FF)), 6),
            wasm_u16x8_shr(values, 8));
        const v128_t words = wasm_v128_or(
            wasm_i32x4_shl(wasm_v128_and(pairs, wasm_i32x4_splat(0xFFFF)), 12),
            wasm_u32x4_shr(pairs, 16));
        // The three bytes of each word, high first.
        return wasm_i8x16_shuffle(words, words, 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, 0, 0, 0, 0);
    }

    B64PDF_LOOP static void StoreDecoded(std::uint8_t* p, v128_t bytes) {
        Store8(p, wasm_i64x2_extract_lane(bytes, 0));
        const auto last = static_cast<std::uint32_t>(wasm_i32x4_extract_lane(bytes, 2));
        std::memcpy(p + 8, &last, 4);
    }

    B64PDF_LOOP static std::uint16_t Special(const Tables& t, v128_t in) {
        return static_cast<std::uint16_t>(~Members(t, t.plain, in));
    }

    B64PDF_LOOP static std::uint16_t Text(const Tables& t, v128_t in) {
        return Members(t, t.text, in);
    }
};

}  // namespace

std::size_t DecodeSimd128(const std::uint8_t* in, std::size_t n, std::uint8_t* out, Carry& carry) {
    return Decode<Simd128>(in, n, out, carry);
}

std::size_t DecodePlainSimd128(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                               Carry& carry) {
    return Decode<Simd128, true>(in, n, out, carry);
}

std::size_t FindSpecialSimd128(const std::uint8_t* in, std::size_t n) {
    return FindSpecial<Simd128>(in, n);
}

std::size_t FindTextRunSimd128(const std::uint8_t* in, std::size_t n, std::size_t& run,
                               std::size_t need) {
    return FindTextRun<Simd128>(in, n, run, need);
}

}  // namespace b64pdf::base64

#endif
