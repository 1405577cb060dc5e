// The AVX2 kernel: 32 input bytes per step. Nibble lookups with byte shuffles classify the bytes
// and give each its value, shuffle tables indexed by 8 bits of the keep mask gather the values of
// the Base64 characters, and each 32 staged values (8 groups) decode with two multiply-adds and
// shuffles to 24 bytes.
#include "EncdDecd/kernels.h"

#if B64PDF_X86

#include <immintrin.h>

#include <algorithm>
#include <array>

#include "EncdDecd/staging.h"

#define B64PDF_AVX2 __attribute__((target("avx2,popcnt")))
#define B64PDF_AVX2_INLINE B64PDF_AVX2 __attribute__((always_inline)) inline

namespace b64pdf::base64 {

namespace {

// A byte is a Base64 character when the classes of its high nibble and its low nibble meet.
// Class bits: 1 "+" "/" (high 2), 2 digits and "=" (high 3), 4 letters from A or a on (high 4
// and 6, low 1 to F), 8 letters from P or p on (high 5 and 7, low 0 to A). High nibbles 0, 1 and
// 8 to F belong to no class.
constexpr std::array<std::uint8_t, 16> kHighClass = {0, 0, 1, 2, 4, 8, 4, 8,
                                                     0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<std::uint8_t, 16> kLowClass = {0x0A, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E,
                                                    0x0E, 0x0E, 0x0C, 0x05, 0x04, 0x06, 0x04, 0x05};
// Value minus character, by high nibble; "/" looks up entry 1, and "=" takes one less than the
// digits.
constexpr std::array<std::int8_t, 16> kShift = {
    0, 63 - '/', 62 - '+', 52 - '0', -'A', -'A', 26 - 'a', 26 - 'a', 0, 0, 0, 0, 0, 0, 0, 0};

// For each 8-bit keep mask: the positions of its set bits in order, then 0x80; and the same
// positions plus 8, for the upper half of a 16-byte lane.
struct CompactTables {
    std::uint8_t low[256][8];
    std::uint8_t high[256][8];
};
constexpr CompactTables MakeCompactTables() {
    CompactTables t{};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned k = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((m >> bit & 1U) == 0) continue;
            t.low[m][k] = static_cast<std::uint8_t>(bit);
            t.high[m][k] = static_cast<std::uint8_t>(bit + 8);
            ++k;
        }
        for (; k < 8; ++k) t.low[m][k] = t.high[m][k] = 0x80;
    }
    return t;
}
constexpr CompactTables kCompact = MakeCompactTables();

struct Tables {
    __m256i highClass, lowClass, shift, pack;
};

B64PDF_AVX2_INLINE __m256i Load(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

B64PDF_AVX2_INLINE void Store(std::uint8_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

B64PDF_AVX2_INLINE __m256i Broadcast16(const void* p) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(p)));
}

B64PDF_AVX2_INLINE Tables LoadTables() {
    static constexpr std::uint8_t kPackLane[16] = {2, 1,  0,  6,  5,    4,    10,   9,
                                                   8, 14, 13, 12, 0x80, 0x80, 0x80, 0x80};
    return {Broadcast16(kHighClass.data()), Broadcast16(kLowClass.data()),
            Broadcast16(kShift.data()), Broadcast16(kPackLane)};
}

B64PDF_AVX2_INLINE __m128i Load8(const std::uint8_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

B64PDF_AVX2_INLINE void Store8(std::uint8_t* p, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

B64PDF_AVX2_INLINE void Store8High(std::uint8_t* p, __m128i v) {
    // movhpd through a double* would be a misaligned double store in C++ terms.
    Store8(p, _mm_unpackhi_epi64(v, v));
}

struct Translated {
    __m256i values;         // 0 to 63, 64 for "="; anything for foreign bytes
    std::uint32_t foreign;  // a bit for each foreign byte
};

// Classifies the 32 bytes `in` and gives each Base64 character its value.
B64PDF_AVX2_INLINE Translated Translate(const Tables& t, __m256i in) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(in, 4), nibble);
    const __m256i low = _mm256_and_si256(in, nibble);
    const __m256i classes = _mm256_and_si256(_mm256_shuffle_epi8(t.highClass, high),
                                             _mm256_shuffle_epi8(t.lowClass, low));
    const auto foreign = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(classes, _mm256_setzero_si256())));
    // "/" (-1 from the comparison) finds entry 1; "=" takes the digits' shift less one.
    const __m256i slash = _mm256_cmpeq_epi8(in, _mm256_set1_epi8('/'));
    const __m256i pad = _mm256_cmpeq_epi8(in, _mm256_set1_epi8('='));
    const __m256i shift = _mm256_shuffle_epi8(t.shift, _mm256_add_epi8(high, slash));
    return {_mm256_add_epi8(_mm256_add_epi8(in, shift), pad), foreign};
}

// Stores the values of the bytes outside `foreign` at `dst`, in order; returns their count.
// Stores up to 32 bytes.
B64PDF_AVX2_INLINE std::size_t Compact(__m256i values, std::uint32_t foreign, std::uint8_t* dst) {
    const std::uint32_t keep = ~foreign;
    const unsigned m0 = keep & 0xFF, m1 = keep >> 8 & 0xFF, m2 = keep >> 16 & 0xFF, m3 = keep >> 24;
    const __m128i lane0 = _mm_unpacklo_epi64(Load8(kCompact.low[m0]), Load8(kCompact.high[m1]));
    const __m128i lane1 = _mm_unpacklo_epi64(Load8(kCompact.low[m2]), Load8(kCompact.high[m3]));
    const __m256i packed = _mm256_shuffle_epi8(
        values, _mm256_inserti128_si256(_mm256_castsi128_si256(lane0), lane1, 1));
    const __m128i half0 = _mm256_castsi256_si128(packed);
    const __m128i half1 = _mm256_extracti128_si256(packed, 1);
    const auto c0 = static_cast<std::size_t>(__builtin_popcount(m0));
    const auto c1 = static_cast<std::size_t>(__builtin_popcount(m1));
    const auto c2 = static_cast<std::size_t>(__builtin_popcount(m2));
    Store8(dst, half0);
    Store8High(dst + c0, half0);
    Store8(dst + c0 + c1, half1);
    Store8High(dst + c0 + c1 + c2, half1);
    return static_cast<std::size_t>(__builtin_popcount(keep));
}

// 32 values without "=" -> 24 bytes at the start of the result.
B64PDF_AVX2_INLINE __m256i DecodeVector(const Tables& t, __m256i values) {
    // Pairs of 6-bit values into 12 bits, then pairs of those into 24 bits per 32-bit word.
    const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
    const __m256i words = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    // Three bytes of each word, high first, 12 to a lane; then the two lanes' 12 side by side.
    const __m256i lanes = _mm256_shuffle_epi8(words, t.pack);
    return _mm256_permutevar8x32_epi32(lanes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
}

// Gathers a stretch 32 bytes at a time, the last ones padded with NUL, a foreign byte.
B64PDF_AVX2_INLINE std::size_t GatherAll(const std::uint8_t* in, std::size_t n, std::uint8_t* dst) {
    const Tables t = LoadTables();
    std::size_t fill = 0;
    std::size_t at = 0;
    for (; n - at >= 32; at += 32) {
        const Translated block = Translate(t, Load(in + at));
        Store(dst + fill, block.values);
        if (block.foreign == 0) {
            fill += 32;
            continue;
        }
        // One run of foreign bytes, as a line break makes: the values ahead of it stand in place
        // already, and those after it come from a second load that begins behind the run.
        const auto start = static_cast<unsigned>(__builtin_ctz(block.foreign));
        const std::uint32_t run = block.foreign >> start;
        const auto end = start + static_cast<unsigned>(__builtin_popcount(block.foreign));
        if ((run & (run + 1)) == 0 && n - at >= end + 32) {
            Store(dst + fill + start, Translate(t, Load(in + at + end)).values);
            fill += 32 - (end - start);
            continue;
        }
        fill += Compact(block.values, block.foreign, dst + fill);
    }
    if (at == n) return fill;
    std::uint8_t last[32] = {};
    std::copy(in + at, in + n, last);
    const Translated block = Translate(t, Load(last));
    return fill + Compact(block.values, block.foreign, dst + fill);
}

// Decodes the staged values, 32 values at a time.
B64PDF_AVX2_INLINE std::size_t DecodeAll(std::uint8_t* stage, std::size_t fill, std::uint8_t*& end,
                                         const std::uint8_t* outEnd) {
    // A local end: stores through a byte pointer could change a referenced one.
    std::uint8_t* out = end;
    const Tables t = LoadTables();
    const __m256i padBit = _mm256_set1_epi8(0x40);
    std::size_t k = 0;
    for (; fill - k >= 32; k += 32) {
        const __m256i values = Load(stage + k);
        if (!_mm256_testz_si256(values, padBit)) {
            out += staging::DecodeValueGroups(stage + k, 8, out);
            continue;
        }
        const __m256i bytes = DecodeVector(t, values);
        if (outEnd - out >= 32) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
            Store8(out + 16, _mm256_extracti128_si256(bytes, 1));
        }
        out += 24;
    }
    // Fewer than 32 values remain; the one vector copy never overlaps since k >= 32.
    if (k != 0) _mm256_storeu_si256(reinterpret_cast<__m256i*>(stage), Load(stage + k));
    end = out;
    return k;
}

}  // namespace

B64PDF_AVX2 std::size_t DecodeAvx2(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                                   Carry& carry) {
    staging::Frame frame(carry, out, n);
    for (std::size_t at = 0; at < n; at += staging::kStretch) {
        frame.fill += GatherAll(in + at, std::min(staging::kStretch, n - at), frame.Free());
        frame.fill -= DecodeAll(frame.stage, frame.fill, frame.out, frame.outEnd);
    }
    return frame.Finish(carry);
}

}  // namespace b64pdf::base64

#endif
