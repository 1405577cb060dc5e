// How much of the source one read takes.
#pragma once

#include <cstddef>

namespace b64pdf {

// The chunk and its decoded bytes stay in a core's L2 cache between the read and the decoding:
// with 1 MiB the decoding ran at less than half the speed. Memory stays bounded by a few such
// blocks whatever the size of the source. The fuzz build makes it small, so that every input
// meets chunk edges.
#ifdef B64PDF_CHUNK_SIZE
inline constexpr std::size_t kChunk = B64PDF_CHUNK_SIZE;
#else
inline constexpr std::size_t kChunk = 256 << 10;
#endif

}  // namespace b64pdf
