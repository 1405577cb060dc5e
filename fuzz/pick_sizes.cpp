/*
 * Turns an input's leading bytes into buffer sizes and keeps the range of each size put to use.
 * One table drives the picking, the recording and the report. A pick alone records nothing; only
 * sizes handed on for use widen the ranges.
 */
#include "pick_sizes.h"

#include <algorithm>
#include <array>

namespace b64pdf::fuzz {

namespace {

struct Field {
    const char* name;
    std::size_t BufferSizes::*size;
    std::size_t lowest;
};

// Row i is set by byte i, so moving a row changes the sizes that existing inputs pick.
constexpr std::array<Field, kPickBytes> kFields{{
    {"chunk", &BufferSizes::chunk, 2},
    {"writeBlock", &BufferSizes::writeBlock, 1},
    {"directBytes", &BufferSizes::directBytes, 1},
    {"headHold", &BufferSizes::headHold, 1},
    {"tailHold", &BufferSizes::tailHold, 1},
    {"batch", &BufferSizes::batch, 1},
    {"batchPiece", &BufferSizes::batchPiece, 1},
    {"nameWindow", &BufferSizes::nameWindow, 1},
    {"layerBlock", &BufferSizes::layerBlock, 1},
}};

// Starts with min above max, which marks a size never noted; the first value noted sets both ends.
struct Range {
    std::size_t min = SIZE_MAX, max = 0;
};
std::array<Range, kPickBytes> explored;

}  // namespace

BufferSizes PickedSizes(const std::uint8_t* data, std::size_t size) {
    if (size < kPickBytes) return kSmallSizes;
    BufferSizes sizes{};
    for (std::size_t i = 0; i < kPickBytes; ++i)
        sizes.*kFields[i].size = kFields[i].lowest + data[i];
    // Batch byte 9 and piece byte 12 give 10 and 13, then 1 + 12 % 10 = 3. batch is at least 1, so
    // the modulo never divides by zero.
    sizes.batchPiece = 1 + (sizes.batchPiece - 1) % sizes.batch;
    return sizes;
}

std::size_t PickedTextStart(std::size_t size) {
    return size < kPickBytes ? 0 : kPickBytes;
}

void UseSizes([[maybe_unused]] const BufferSizes& sizes) {
#ifdef B64PDF_SMALL_BUFFERS
    bufferSizes = sizes;
    for (std::size_t i = 0; i < kPickBytes; ++i) {
        const std::size_t value = sizes.*kFields[i].size;
        explored[i].min = std::min(explored[i].min, value);
        explored[i].max = std::max(explored[i].max, value);
    }
#endif
}

std::string ExploredSizes() {
    std::string text;
    for (std::size_t i = 0; i < kPickBytes; ++i) {
        if (explored[i].min > explored[i].max) continue;
        if (!text.empty()) text += ", ";
        text += std::string(kFields[i].name) + " " + std::to_string(explored[i].min) + ".." +
                std::to_string(explored[i].max);
    }
    return text;
}

}  // namespace b64pdf::fuzz
