// The AVX-512 kernel (VBMI, VBMI2): 64 input bytes per step. One two-table byte permute maps
// every byte to its value and flags the foreign ones, a byte compress gathers the values of the
// Base64 characters, and each 64 staged values (16 groups) decode with two multiply-adds and a
// byte permute to 48 bytes.
#include "EncdDecd/kernels.h"

#if B64PDF_X86

#include <immintrin.h>

#include <algorithm>
#include <array>

#include "EncdDecd/staging.h"

#define B64PDF_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt")))
#define B64PDF_AVX512_INLINE B64PDF_AVX512 __attribute__((always_inline)) inline

namespace b64pdf::base64 {

namespace {

constexpr std::uint8_t kForeignFlag = 0x80;

// Byte 0..127 -> value (64 for "="), kForeignFlag for a foreign byte. Bytes from 128 up find
// the entry of their low seven bits and are flagged by their own top bit.
constexpr std::array<std::uint8_t, 128> MakeClassTable() {
    std::array<std::uint8_t, 128> t{};
    for (std::size_t b = 0; b < t.size(); ++b)
        t[b] = kValue[b] == kForeign ? kForeignFlag : kValue[b];
    return t;
}
constexpr std::array<std::uint8_t, 128> kClass = MakeClassTable();

// Byte j of the 48 decoded bytes comes from byte 2 - j % 3 of the 32-bit word j / 3, which
// holds the three bytes of its group low byte first.
constexpr std::array<std::uint8_t, 64> MakePackTable() {
    std::array<std::uint8_t, 64> t{};
    for (std::size_t j = 0; j < 48; ++j) t[j] = static_cast<std::uint8_t>(4 * (j / 3) + 2 - j % 3);
    return t;
}
constexpr std::array<std::uint8_t, 64> kPack = MakePackTable();

struct Tables {
    __m512i classLow, classHigh, pack;
};

B64PDF_AVX512_INLINE __m512i Load(const std::uint8_t* p) {
    return _mm512_loadu_si512(p);
}

B64PDF_AVX512_INLINE Tables LoadTables() {
    return {Load(kClass.data()), Load(kClass.data() + 64), Load(kPack.data())};
}

// Translates the 64 bytes `in` (those outside `present` count as foreign) and stores the values
// of the Base64 characters among them at `dst`; returns their count. Stores 64 bytes.
B64PDF_AVX512_INLINE std::size_t Gather(const Tables& t, __m512i in, __mmask64 present,
                                        std::uint8_t* dst) {
    const __m512i values = _mm512_permutex2var_epi8(t.classLow, in, t.classHigh);
    const __mmask64 foreign = _mm512_movepi8_mask(_mm512_or_si512(values, in));
    const __mmask64 keep = _kandn_mask64(foreign, present);
    // The merge-masking compress: the zero-masking one waits on the old register (Zen 4 and 5).
    _mm512_storeu_si512(dst, _mm512_mask_compress_epi8(values, keep, values));
    return static_cast<std::size_t>(__builtin_popcountll(static_cast<unsigned long long>(keep)));
}

// 64 values without "=" -> 48 bytes at the start of the result.
B64PDF_AVX512_INLINE __m512i DecodeVector(const Tables& t, __m512i values) {
    // Pairs of 6-bit values into 12 bits, then pairs of those into 24 bits per 32-bit word.
    const __m512i pairs = _mm512_maddubs_epi16(values, _mm512_set1_epi32(0x01400140));
    const __m512i words = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
    // All lanes kept: the unmasked intrinsic trips GCC's uninitialized-use warning.
    return _mm512_maskz_permutexvar_epi8(~0ULL, t.pack, words);
}

// Gathers a stretch 64 bytes at a time, the last ones under a load mask.
B64PDF_AVX512_INLINE std::size_t GatherAll(const std::uint8_t* in, std::size_t n,
                                           std::uint8_t* dst) {
    const Tables t = LoadTables();
    std::size_t fill = 0;
    std::size_t at = 0;
    for (; n - at >= 64; at += 64) fill += Gather(t, Load(in + at), ~0ULL, dst + fill);
    if (at == n) return fill;
    const __mmask64 present = (1ULL << (n - at)) - 1;
    return fill + Gather(t, _mm512_maskz_loadu_epi8(present, in + at), present, dst + fill);
}

// Decodes the staged values, 64 values at a time.
B64PDF_AVX512_INLINE std::size_t DecodeAll(std::uint8_t* stage, std::size_t fill,
                                           std::uint8_t*& end, const std::uint8_t* outEnd) {
    // A local end: stores through a byte pointer could change a referenced one.
    std::uint8_t* out = end;
    const Tables t = LoadTables();
    const __m512i padBit = _mm512_set1_epi8(0x40);
    std::size_t k = 0;
    for (; fill - k >= 64; k += 64) {
        const __m512i values = Load(stage + k);
        if (_mm512_test_epi8_mask(values, padBit) != 0) {
            out += staging::DecodeValueGroups(stage + k, 16, out);
            continue;
        }
        const __m512i bytes = DecodeVector(t, values);
        if (outEnd - out >= 64)
            _mm512_storeu_si512(out, bytes);
        else
            _mm512_mask_storeu_epi8(out, (1ULL << 48) - 1, bytes);
        out += 48;
    }
    // Fewer than 64 values remain; the one vector copy never overlaps since k >= 64.
    if (k != 0) _mm512_storeu_si512(stage, Load(stage + k));
    end = out;
    return k;
}

}  // namespace

B64PDF_AVX512 std::size_t DecodeAvx512(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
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
