// The portable kernel: one table per position in a group gives each character's bits already in
// their place among the three decoded bytes, so a group is four lookups, three "or"s and one
// store; eight characters go at a time while no foreign byte or "=" interrupts the text.
#include <array>
#include <bit>
#include <cstring>

#include "EncdDecd/decoder.h"
#include "EncdDecd/group.h"

namespace b64pdf::base64 {

namespace {

// The 24 bits of a group, first character highest, as the 32-bit word whose memory image begins
// with the three decoded bytes. The byte of the word left free flags a character that is not in
// the alphabet.
constexpr std::uint32_t Place(std::uint32_t bits) {
    const std::uint32_t b0 = bits >> 16 & 0xFF, b1 = bits >> 8 & 0xFF, b2 = bits & 0xFF;
    if constexpr (std::endian::native == std::endian::little) return b0 | b1 << 8 | b2 << 16;
    return b0 << 24 | b1 << 16 | b2 << 8;
}
constexpr std::uint32_t kNotAlphabet =
    std::endian::native == std::endian::little ? 0xFF000000U : 0x000000FFU;

using PositionTables = std::array<std::array<std::uint32_t, 256>, 4>;

constexpr PositionTables MakePositionTables() {
    PositionTables t{};
    for (std::size_t pos = 0; pos < 4; ++pos) {
        for (std::size_t c = 0; c < 256; ++c) {
            const std::uint32_t v = kValue[c];
            t[pos][c] = v < 64 ? Place(v << (18 - 6 * pos)) : kNotAlphabet;
        }
    }
    return t;
}
constexpr PositionTables kPlaced = MakePositionTables();

inline std::uint32_t Group(const std::uint8_t* p) {
    return kPlaced[0][p[0]] | kPlaced[1][p[1]] | kPlaced[2][p[2]] | kPlaced[3][p[3]];
}

// Stores the four bytes of the word; the fourth is overwritten by the next group or lies in the
// slack of the output.
inline void Put(std::uint8_t* out, std::uint32_t word) {
    std::memcpy(out, &word, 4);
}

// Decodes one byte at a time until the carry is empty again or the input ends.
const std::uint8_t* Slow(const std::uint8_t* p, const std::uint8_t* end, std::uint8_t*& out,
                         Carry& carry) {
    while (p < end) {
        const std::uint8_t c = *p++;
        if (kValue[c] == kForeign) continue;
        carry.chars[carry.count++] = c;
        if (carry.count == 4) {
            out += DecodeGroup(carry.chars, out);
            carry.count = 0;
            return p;
        }
    }
    return p;
}

}  // namespace

std::size_t DecodeScalar(const std::uint8_t* in, std::size_t n, std::uint8_t* out, Carry& carry) {
    const std::uint8_t* p = in;
    const std::uint8_t* const end = in + n;
    std::uint8_t* const start = out;
    if (carry.count != 0) p = Slow(p, end, out, carry);
    while (p < end) {
        // Runs of plain alphabet: no branch per character. With the carry empty, the output has
        // room for the four-byte stores: see Decoder::OutputBound.
        while (end - p >= 8) {
            const std::uint32_t a = Group(p), b = Group(p + 4);
            if (((a | b) & kNotAlphabet) != 0) break;
            Put(out, a);
            Put(out + 3, b);
            out += 6;
            p += 8;
        }
        if (end - p >= 4) {
            const std::uint32_t a = Group(p);
            if ((a & kNotAlphabet) == 0) {
                Put(out, a);
                out += 3;
                p += 4;
                continue;
            }
        }
        p = Slow(p, end, out, carry);
    }
    return static_cast<std::size_t>(out - start);
}

// Here the bytes are classified in a pass of their own first.
std::size_t DecodePlainScalar(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                              Carry& carry) {
    if (FindSpecialScalar(in, n) != n) return kNotPlain;
    return DecodeScalar(in, n, out, carry);
}

std::size_t FindSpecialScalar(const std::uint8_t* in, std::size_t n) {
    std::size_t i = 0;
    // Eight lookups and one branch a step while the text goes on.
    for (; n - i >= 8; i += 8) {
        unsigned plain = 1;
        for (std::size_t k = 0; k < 8; ++k) plain &= kPlain[in[i + k]];
        if (plain == 0) break;
    }
    while (i < n && kPlain[in[i]]) ++i;
    return i;
}

std::size_t FindTextRunScalar(const std::uint8_t* in, std::size_t n, std::size_t& run,
                              std::size_t need) {
    for (std::size_t i = 0; i < n; ++i) {
        run = kText[in[i]] ? run + 1 : 0;
        if (run == need) return i + 1;
    }
    return n;
}

}  // namespace b64pdf::base64
