// Base64 text read from one stream, decoded into another.
#pragma once

#include <array>
#include <cstdint>

#include "platform/stream.h"

namespace b64pdf {

// Value of each byte 0..127 in a group: the alphabet's 64 characters 0..63, every other byte 64
// ("=" included), byte 0 61.
extern const std::array<std::int32_t, 128> Base64DecodeTable;

// Reads `input` from its position to its end and writes the decoded bytes to `output` at its
// position. Foreign bytes (anything but A-Z a-z 0-9 + / =) are dropped wherever they stand; the
// remaining characters form groups of four, in order, each decoded by itself. Raises nothing of
// its own: what the streams raise passes through.
void Base64DecodeStream(TStream& input, TStream& output);

}  // namespace b64pdf
