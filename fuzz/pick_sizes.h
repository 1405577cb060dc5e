// The buffer sizes an extraction fuzz input runs with, picked by its first bytes, so that one
// fuzz build meets the chunk, hold and write edges at every small size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "extract/pass/sizes.h"

namespace b64pdf::fuzz {

// One byte a size: chunk, writeBlock, directBytes, headHold, tailHold, batch, batchPiece,
// nameWindow, layerBlock. A size is its lower bound plus the byte (2 for the chunk, where UTF-16
// text needs room for a unit, 1 for the others); batchPiece is 1 plus the byte modulo batch,
// never more than batch.
inline constexpr std::size_t kPickBytes = 9;

// The sizes that `data` picks; kSmallSizes where it is shorter than kPickBytes, and then all of
// it is text.
BufferSizes PickedSizes(const std::uint8_t* data, std::size_t size);
// The text after the bytes that pick the sizes.
std::size_t PickedTextStart(std::size_t size);

// Runs the next extraction with `sizes` and counts them among those explored. Only the fuzz
// build's sizes can change: in other builds this notes nothing.
void UseSizes(const BufferSizes& sizes);
// "name min..max" of each size explored, in the order above; empty where none was.
std::string ExploredSizes();

}  // namespace b64pdf::fuzz
