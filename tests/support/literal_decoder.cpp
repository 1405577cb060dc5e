/*
 * Decodes Base64 from one stream to another in blocks of up to 76 characters. Each round skips to
 * the next Base64 character, gathers a block with other bytes squeezed out, decodes it in groups
 * of four and writes the result. The rounds share nothing but the input's position, so the skip
 * must leave it on the character it found. An empty block ends the work.
 */
#include "support/literal_decoder.h"

#include <cstdint>
#include <cstring>

#include "EncdDecd/group.h"

namespace b64pdf {

namespace {
constexpr std::array<std::int32_t, 128> MakeDecodeTable() {
    std::array<std::int32_t, 128> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
        const std::uint8_t v = base64::kValue[i];
        t[i] = v < 64 ? v : 64;
    }
    t[0] = 61;
    return t;
}
}  // namespace

const std::array<std::int32_t, 128> Base64DecodeTable = MakeDecodeTable();

}  // namespace b64pdf

namespace b64pdf::reference {

namespace {

constexpr int kBlockSize = 76;

bool IsBase64Char(std::uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '+' ||
           b == '/' || b == '=';
}

std::int32_t V(std::uint8_t c) {
    // The table has 128 entries. The callers pass only characters that IsBase64Char let through,
    // or "=", so the index stays below that.
    return Base64DecodeTable[c];
}

void SkipToBase64Char(TStream& input) {
    for (;;) {
        std::uint8_t b = 0;
        if (input.Read(&b, 1) != 1) return;
        if (IsBase64Char(b)) {
            // The character found belongs to the block, so it is given back for ReadBase64Block to
            // read.
            input.SetPosition(input.Position() - 1);
            return;
        }
    }
}

int ReadBase64Block(TStream& input, std::uint8_t* block) {
    int fill = 0;
    for (;;) {
        bool dropped = false;
        // Dropped bytes leave room, and the next round asks for just that many. A read that gives
        // less than asked ends the block as it stands.
        const int ask = kBlockSize - fill;
        const int got = static_cast<int>(input.Read(block + fill, static_cast<std::size_t>(ask)));
        const bool ended = got < ask;
        int i = fill;
        fill += got;
        while (i < fill) {
            if (IsBase64Char(block[i])) {
                ++i;
                continue;
            }
            // The index stays put, since the byte moved into this place has yet to be checked.
            --fill;
            if (i < fill)
                std::memmove(block + i, block + i + 1, static_cast<std::size_t>(fill - i));
            dropped = true;
        }
        if (!dropped || ended) return fill;
    }
}

// Count of bytes taken from out[0..2].
int DecodeBase64Group(const std::uint8_t* c, std::uint8_t* out) {
    // "QQ==" has the values 16, 16, 64, 64: byte 0 is 64 | 1 = 65, "A", and the count stays 1.
    out[0] = static_cast<std::uint8_t>((V(c[0]) << 2) | (V(c[1]) >> 4));
    int count = 1;
    // "=" third: byte 1 still comes from the usual formula, "=" at its table value.
    out[1] = static_cast<std::uint8_t>((V(c[1]) << 4) | (V(c[2]) >> 2));
    if (c[2] != '=') count = 2;
    if (c[3] != '=') {
        ++count;
        out[2] = static_cast<std::uint8_t>((V(c[2]) << 6) | V(c[3]));
    }
    return count;
}

}  // namespace

void LiteralBase64DecodeStream(TStream& input, TStream& output) {
    std::uint8_t block[kBlockSize];
    // A full block is 19 groups of at most three bytes, 57 in all.
    std::uint8_t decoded[61];
    for (;;) {
        SkipToBase64Char(input);
        const int count = ReadBase64Block(input, block);
        int size = 0;
        for (int g = 0; g < count; g += 4) {
            const int k = count - g < 4 ? count - g : 4;
            // A short last group: one character yields nothing, two or three decode as if
            // completed with "=".
            if (k == 1) break;
            std::uint8_t group[4] = {'=', '=', '=', '='};
            std::memcpy(group, block + g, static_cast<std::size_t>(k));
            std::uint8_t bytes[3] = {};
            const int n = DecodeBase64Group(group, bytes);
            std::memcpy(decoded + size, bytes, static_cast<std::size_t>(n));
            size += n;
        }
        output.Write(decoded, static_cast<std::size_t>(size));
        // Tested after the write, so the output's last call is a write of zero bytes.
        if (count == 0) return;
    }
}

}  // namespace b64pdf::reference
