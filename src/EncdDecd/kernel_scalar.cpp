// The portable kernel: table lookups, four characters at a time while no foreign byte or "="
// interrupts the text.
#include <cstring>

#include "EncdDecd/decoder.h"
#include "EncdDecd/group.h"

namespace b64pdf::base64 {

namespace {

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
        // A run of plain alphabet: 4 characters in, 3 bytes out, no branches per character.
        while (end - p >= 4) {
            const std::uint32_t a = kValue[p[0]], b = kValue[p[1]], c = kValue[p[2]],
                                d = kValue[p[3]];
            if ((a | b | c | d) & 0xC0) break;
            const std::uint32_t word = a << 18 | b << 12 | c << 6 | d;
            out[0] = static_cast<std::uint8_t>(word >> 16);
            out[1] = static_cast<std::uint8_t>(word >> 8);
            out[2] = static_cast<std::uint8_t>(word);
            out += 3;
            p += 4;
        }
        if (p == end) break;
        p = Slow(p, end, out, carry);
    }
    return static_cast<std::size_t>(out - start);
}

}  // namespace b64pdf::base64
