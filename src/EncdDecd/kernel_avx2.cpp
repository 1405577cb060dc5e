// The AVX2 kernel: 32 input bytes per step. Nibble lookups with byte shuffles classify the bytes
// and give each its value, shuffle tables indexed by 8 bits of the keep mask gather the values of
// the Base64 characters, and each 32 staged values (8 groups) decode with two multiply-adds and
// shuffles to 24 bytes. The same nibble lookups find the first byte that is neither alphabet nor
// separator.
#include "EncdDecd/kernels.h"

#if B64PDF_X86

#include <immintrin.h>

#include <algorithm>
#include <array>

#include "EncdDecd/group.h"

#define B64PDF_AVX2 __attribute__((target("avx2,popcnt")))
#define B64PDF_LOOP B64PDF_AVX2 __attribute__((always_inline)) inline
#include "EncdDecd/kernel_loop.h"

namespace b64pdf::base64 {

namespace {

// Nibble classes of a set of bytes below 128: each distinct set of low nibbles that some high
// nibble takes is a class (at most eight), and a byte is in the set when the class of its high
// nibble is among those of its low nibble. High nibbles 8 to F belong to no class.
struct NibbleClasses {
    std::array<std::uint8_t, 16> high{}, low{};
};
template <class InSet>
constexpr NibbleClasses MakeNibbleClasses(InSet inSet) {
    NibbleClasses c;
    std::array<unsigned, 8> sets{};
    std::size_t count = 0;
    for (unsigned h = 0; h < 8; ++h) {
        unsigned lows = 0;
        for (unsigned l = 0; l < 16; ++l)
            if (inSet(h << 4 | l)) lows |= 1U << l;
        if (lows == 0) continue;
        std::size_t k = 0;
        while (k < count && sets[k] != lows) ++k;
        if (k == count) sets.at(count++) = lows;  // a ninth class fails the compilation
        c.high[h] = static_cast<std::uint8_t>(1U << k);
        for (unsigned l = 0; l < 16; ++l)
            if ((lows >> l & 1U) != 0) c.low[l] |= static_cast<std::uint8_t>(1U << k);
    }
    return c;
}
// Base64 characters and "=", for decoding; alphabet and separators, for the special bytes.
constexpr NibbleClasses kBase64Class =
    MakeNibbleClasses([](unsigned b) { return kValue[b] != kForeign; });
constexpr NibbleClasses kPlainClass = MakeNibbleClasses([](unsigned b) { return kPlain[b]; });
constexpr NibbleClasses kTextClass = MakeNibbleClasses([](unsigned b) { return kText[b]; });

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

B64PDF_LOOP __m256i Broadcast16(const void* p) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(p)));
}

B64PDF_LOOP __m128i Load8(const std::uint8_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

B64PDF_LOOP void Store8(std::uint8_t* p, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

B64PDF_LOOP void Store8High(std::uint8_t* p, __m128i v) {
    // movhpd through a double* would be a misaligned double store in C++ terms.
    Store8(p, _mm_unpackhi_epi64(v, v));
}

struct Constants {
    __m256i highClass, lowClass, shift, pack, plainHigh, plainLow, textHigh, textLow;
};

// The bits of the bytes of `in` whose nibble classes do not meet.
B64PDF_LOOP std::uint32_t Outside(__m256i highClass, __m256i lowClass, __m256i high, __m256i in) {
    // Bytes from 0x80 up find 0 in the low nibble lookup: the shuffle zeroes them.
    const __m256i classes =
        _mm256_and_si256(_mm256_shuffle_epi8(highClass, high), _mm256_shuffle_epi8(lowClass, in));
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(classes, _mm256_setzero_si256())));
}

B64PDF_LOOP __m256i HighNibbles(__m256i in) {
    return _mm256_and_si256(_mm256_srli_epi16(in, 4), _mm256_set1_epi8(0x0F));
}

struct Translated {
    __m256i values;         // 0 to 63, 64 for "="; anything for foreign bytes
    std::uint32_t foreign;  // a bit for each foreign byte
};

// Classifies the 32 bytes `in` and gives each Base64 character its value.
B64PDF_LOOP Translated Translate(const Constants& t, __m256i in) {
    const __m256i high = HighNibbles(in);
    const std::uint32_t foreign = Outside(t.highClass, t.lowClass, high, in);
    // "/" (-1 from the comparison) finds entry 1; "=" takes the digits' shift less one.
    const __m256i slash = _mm256_cmpeq_epi8(in, _mm256_set1_epi8('/'));
    const __m256i pad = _mm256_cmpeq_epi8(in, _mm256_set1_epi8('='));
    const __m256i shift = _mm256_shuffle_epi8(t.shift, _mm256_add_epi8(high, slash));
    return {_mm256_add_epi8(_mm256_add_epi8(in, shift), pad), foreign};
}

// Stores the values of the bytes outside `foreign` at `dst`, in order; returns their count.
// Stores up to 32 bytes.
B64PDF_LOOP std::size_t Compact(__m256i values, std::uint32_t foreign, std::uint8_t* dst) {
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

// The per-width parts of the loops in kernel_loop.h.
struct Avx2 {
    static constexpr std::size_t kWidth = 32;
    using Vector = __m256i;
    using Mask = std::uint32_t;
    using Tables = Constants;

    B64PDF_LOOP static Tables LoadTables() {
        static constexpr std::uint8_t kPackLane[16] = {2, 1,  0,  6,  5,    4,    10,   9,
                                                       8, 14, 13, 12, 0x80, 0x80, 0x80, 0x80};
        return {Broadcast16(kBase64Class.high.data()),
                Broadcast16(kBase64Class.low.data()),
                Broadcast16(kShift.data()),
                Broadcast16(kPackLane),
                Broadcast16(kPlainClass.high.data()),
                Broadcast16(kPlainClass.low.data()),
                Broadcast16(kTextClass.high.data()),
                Broadcast16(kTextClass.low.data())};
    }

    B64PDF_LOOP static __m256i Load(const std::uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }

    B64PDF_LOOP static void Store(std::uint8_t* p, __m256i v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }

    B64PDF_LOOP static __m256i LoadTail(const std::uint8_t* p, std::size_t n) {
        std::uint8_t last[32] = {};
        std::copy(p, p + n, last);
        return Load(last);
    }

    B64PDF_LOOP static std::size_t GatherBlock(const Tables& t, const std::uint8_t* p,
                                               std::size_t left, std::uint8_t* dst) {
        const Translated block = Translate(t, Load(p));
        Store(dst, block.values);
        if (block.foreign == 0) return 32;
        // One run of foreign bytes, as a line break makes: the values ahead of it stand in place
        // already, and those after it come from a second load that begins behind the run.
        const auto start = static_cast<unsigned>(__builtin_ctz(block.foreign));
        const std::uint32_t run = block.foreign >> start;
        const auto end = start + static_cast<unsigned>(__builtin_popcount(block.foreign));
        if ((run & (run + 1)) == 0 && left >= end + 32) {
            Store(dst + start, Translate(t, Load(p + end)).values);
            return 32 - (end - start);
        }
        return Compact(block.values, block.foreign, dst);
    }

    B64PDF_LOOP static std::size_t GatherVector(const Tables& t, __m256i in, std::uint8_t* dst) {
        const Translated block = Translate(t, in);
        return Compact(block.values, block.foreign, dst);
    }

    B64PDF_LOOP static bool HasPad(__m256i values) {
        return !_mm256_testz_si256(values, _mm256_set1_epi8(0x40));
    }

    B64PDF_LOOP static __m256i DecodeVector(const Tables& t, __m256i values) {
        // Pairs of 6-bit values into 12 bits, then pairs of those into 24 bits per 32-bit word.
        const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
        const __m256i words = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
        // Three bytes of each word, high first, 12 to a lane; then the two lanes' 12 side by side.
        const __m256i lanes = _mm256_shuffle_epi8(words, t.pack);
        return _mm256_permutevar8x32_epi32(lanes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    }

    B64PDF_LOOP static void StoreDecoded(std::uint8_t* p, __m256i bytes) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(bytes));
        Store8(p + 16, _mm256_extracti128_si256(bytes, 1));
    }

    B64PDF_LOOP static std::uint32_t Special(const Tables& t, __m256i in) {
        return Outside(t.plainHigh, t.plainLow, HighNibbles(in), in);
    }

    B64PDF_LOOP static std::uint32_t Text(const Tables& t, __m256i in) {
        return ~Outside(t.textHigh, t.textLow, HighNibbles(in), in);
    }
};

}  // namespace

B64PDF_AVX2 std::size_t DecodeAvx2(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                                   Carry& carry) {
    return Decode<Avx2>(in, n, out, carry);
}

B64PDF_AVX2 std::size_t DecodePlainAvx2(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                                        Carry& carry) {
    return Decode<Avx2, true>(in, n, out, carry);
}

B64PDF_AVX2 std::size_t FindSpecialAvx2(const std::uint8_t* in, std::size_t n) {
    return FindSpecial<Avx2>(in, n);
}

B64PDF_AVX2 std::size_t FindTextRunAvx2(const std::uint8_t* in, std::size_t n, std::size_t& run,
                                        std::size_t need) {
    return FindTextRun<Avx2>(in, n, run, need);
}

}  // namespace b64pdf::base64

#endif
