// Base64 text read from one stream, decoded into another.
#pragma once

#include "platform/stream.h"

namespace b64pdf {

// Reads `input` from its position to its end and writes the decoded bytes to `output` at its
// position. Foreign bytes (anything but A-Z a-z 0-9 + / =) are dropped wherever they stand; the
// remaining characters form groups of four, in order, each decoded by itself. Raises nothing of
// its own: what the streams raise passes through.
void Base64DecodeStream(TStream& input, TStream& output);

}  // namespace b64pdf
