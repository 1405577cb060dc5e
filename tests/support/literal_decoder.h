// The block algorithm of the decoder, step by step as it was first written: 76-character
// blocks, single-byte skips with a step back, compaction in place. Slow, plain, and the measure
// that the fast decoder is held to.
#pragma once

#include <array>
#include <cstdint>

#include "platform/stream.h"

namespace b64pdf {

// Value of each byte 0..127 in a group: the alphabet's 64 characters 0..63, every other byte 64
// ("=" included), byte 0 61.
extern const std::array<std::int32_t, 128> Base64DecodeTable;

}  // namespace b64pdf

namespace b64pdf::reference {

void LiteralBase64DecodeStream(TStream& input, TStream& output);

}  // namespace b64pdf::reference
