// The AVX-512 kernel (VBMI, VBMI2): 64 input bytes per step. One two-table byte permute maps
// every byte to its value and flags the foreign ones, a byte compress gathers the values of the
// Base64 characters, and each 64 staged values (16 groups) decode with two multiply-adds and a
// byte permute to 48 bytes. A second two-table permute finds the first byte that is neither
// alphabet nor separator.
#include "EncdDecd/kernels.h"

#if B64PDF_X86

#include <immintrin.h>

#include <array>

#include "EncdDecd/group.h"

#define B64PDF_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt")))
#define B64PDF_LOOP B64PDF_AVX512 __attribute__((always_inline)) inline
#include "EncdDecd/kernel_loop.h"

namespace b64pdf::base64 {

namespace {

constexpr std::uint8_t kForeignFlag = 0x80;

// A table of the bytes 0..127 for a two-table permute. Bytes from 128 up find the entry of their
// low seven bits and are flagged by their own top bit.
template <class Entry>
constexpr std::array<std::uint8_t, 128> MakeLookup(Entry entry) {
    std::array<std::uint8_t, 128> t{};
    for (std::size_t b = 0; b < t.size(); ++b) t[b] = entry(b);
    return t;
}
// Byte -> value (64 for "="), kForeignFlag for a foreign byte.
constexpr std::array<std::uint8_t, 128> kClass =
    MakeLookup([](std::size_t b) { return kValue[b] == kForeign ? kForeignFlag : kValue[b]; });
// Byte -> 0 for alphabet and separators, kForeignFlag for the special bytes.
constexpr std::array<std::uint8_t, 128> kPlainFlag =
    MakeLookup([](std::size_t b) { return kPlain[b] ? std::uint8_t{0} : kForeignFlag; });
// Byte -> 0 for the bytes that may stand in Base64 text, kForeignFlag for the others.
constexpr std::array<std::uint8_t, 128> kTextFlag =
    MakeLookup([](std::size_t b) { return kText[b] ? std::uint8_t{0} : kForeignFlag; });

// Byte j of the 48 decoded bytes comes from byte 2 - j % 3 of the 32-bit word j / 3, which
// holds the three bytes of its group low byte first.
constexpr std::array<std::uint8_t, 64> MakePackTable() {
    std::array<std::uint8_t, 64> t{};
    for (std::size_t j = 0; j < 48; ++j) t[j] = static_cast<std::uint8_t>(4 * (j / 3) + 2 - j % 3);
    return t;
}
constexpr std::array<std::uint8_t, 64> kPack = MakePackTable();

// The bytes of `in` flagged by the two-table lookup of `in` in (low, high) or by their own top bit.
B64PDF_LOOP __m512i Lookup(__m512i low, __m512i high, __m512i in) {
    return _mm512_permutex2var_epi8(low, in, high);
}

B64PDF_LOOP __mmask64 Flagged(__m512i looked, __m512i in) {
    return _mm512_movepi8_mask(_mm512_or_si512(looked, in));
}

// The per-width parts of the loops in kernel_loop.h.
struct Avx512 {
    static constexpr std::size_t kWidth = 64;
    using Vector = __m512i;
    using Mask = std::uint64_t;
    struct Tables {
        __m512i classLow, classHigh, pack, plainLow, plainHigh, textLow, textHigh;
    };

    B64PDF_LOOP static __m512i Load(const void* p) { return _mm512_loadu_si512(p); }
    B64PDF_LOOP static void Store(std::uint8_t* p, __m512i v) { _mm512_storeu_si512(p, v); }

    B64PDF_LOOP static __m512i LoadTail(const std::uint8_t* p, std::size_t n) {
        return _mm512_maskz_loadu_epi8((1ULL << n) - 1, p);
    }

    B64PDF_LOOP static Tables LoadTables() {
        return {Load(kClass.data()), Load(kClass.data() + 64), Load(kPack.data()),
                Load(kPlainFlag.data()), Load(kPlainFlag.data() + 64),
                Load(kTextFlag.data()),  Load(kTextFlag.data() + 64)};
    }

    B64PDF_LOOP static std::size_t GatherVector(const Tables& t, __m512i in, std::uint8_t* dst) {
        const __m512i values = Lookup(t.classLow, t.classHigh, in);
        const __mmask64 keep = _knot_mask64(Flagged(values, in));
        // The merge-masking compress: the zero-masking one waits on the old register (Zen 4 and 5).
        _mm512_storeu_si512(dst, _mm512_mask_compress_epi8(values, keep, values));
        return static_cast<std::size_t>(
            __builtin_popcountll(static_cast<unsigned long long>(keep)));
    }

    B64PDF_LOOP static std::size_t GatherBlock(const Tables& t, const std::uint8_t* p, std::size_t,
                                               std::uint8_t* dst) {
        return GatherVector(t, Load(p), dst);
    }

    B64PDF_LOOP static bool HasPad(__m512i values) {
        return _mm512_test_epi8_mask(values, _mm512_set1_epi8(0x40)) != 0;
    }

    B64PDF_LOOP static __m512i DecodeVector(const Tables& t, __m512i values) {
        // Pairs of 6-bit values into 12 bits, then pairs of those into 24 bits per 32-bit word.
        const __m512i pairs = _mm512_maddubs_epi16(values, _mm512_set1_epi32(0x01400140));
        const __m512i words = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
        // All lanes kept: the unmasked intrinsic trips GCC's uninitialized-use warning.
        return _mm512_maskz_permutexvar_epi8(~0ULL, t.pack, words);
    }

    B64PDF_LOOP static void StoreDecoded(std::uint8_t* p, __m512i bytes) {
        _mm512_mask_storeu_epi8(p, (1ULL << 48) - 1, bytes);
    }

    B64PDF_LOOP static std::uint64_t Special(const Tables& t, __m512i in) {
        return Flagged(Lookup(t.plainLow, t.plainHigh, in), in);
    }

    B64PDF_LOOP static std::uint64_t Text(const Tables& t, __m512i in) {
        return ~static_cast<std::uint64_t>(Flagged(Lookup(t.textLow, t.textHigh, in), in));
    }
};

}  // namespace

B64PDF_AVX512 std::size_t DecodeAvx512(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                                       Carry& carry) {
    return Decode<Avx512>(in, n, out, carry);
}

B64PDF_AVX512 std::size_t DecodePlainAvx512(const std::uint8_t* in, std::size_t n,
                                            std::uint8_t* out, Carry& carry) {
    return Decode<Avx512, true>(in, n, out, carry);
}

B64PDF_AVX512 std::size_t FindSpecialAvx512(const std::uint8_t* in, std::size_t n) {
    return FindSpecial<Avx512>(in, n);
}

B64PDF_AVX512 std::size_t FindTextRunAvx512(const std::uint8_t* in, std::size_t n,
                                            std::size_t& run, std::size_t need) {
    return FindTextRun<Avx512>(in, n, run, need);
}

}  // namespace b64pdf::base64

#endif
