// The block algorithm of the decoder, step by step as it was first written: 76-character
// blocks, single-byte skips with a step back, compaction in place. Slow, plain, and the measure
// that the fast decoder is held to.
#pragma once

#include "platform/stream.h"

namespace b64pdf::reference {

void LiteralBase64DecodeStream(TStream& input, TStream& output);

}  // namespace b64pdf::reference
