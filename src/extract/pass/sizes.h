// The sizes of the extraction's buffers and holds. Constants in a normal build; in the fuzz build
// (B64PDF_SMALL_BUFFERS) they are small and each fuzz input sets them before its run, so that
// short inputs meet chunk edges, fill the write blocks and spill what is held back, at sizes the
// fuzzer picks.
#pragma once

#include <cstddef>

namespace b64pdf {

struct BufferSizes {
    // How much of the source one read takes.
    std::size_t chunk;
    // The output is written in blocks of this size (the last one of a document aside), whatever
    // pieces the source's escapes and line breaks cut the decoded bytes into.
    std::size_t writeBlock;
    // The first bytes of a document are written on the reading thread: a small document is not
    // worth a writing thread.
    std::size_t directBytes;
    // Into an output that cannot be cut back (a pipe), the first bytes of a document wait in
    // memory until its trailer shows, so that a document that breaks off that early leaves no
    // trace there.
    std::size_t headHold;
    // Bytes after a trailer wait until a later trailer claims them: this many in memory, the rest
    // in an anonymous temporary file.
    std::size_t tailHold;
    // Short pieces of a stretch's text (the lines between escapes) wait to be decoded together, up
    // to `batch` bytes; pieces of `batchPiece` bytes and more are decoded as they come. Never
    // more than `batch`.
    std::size_t batch;
    std::size_t batchPiece;
    // A document's file name is looked for in this much of the text before its Base64 text: a
    // mail part's headers, the keys of a JSON object before its data, an XML start tag.
    std::size_t nameWindow;
    // A layer's text is read in pieces of at most this size.
    std::size_t layerBlock;
};

inline constexpr BufferSizes kFullSizes{
    // The chunk and its decoded bytes stay in a core's L2 cache between the read and the
    // decoding: with 1 MiB the decoding ran at less than half the speed. Memory stays bounded by
    // a few such blocks whatever the size of the source.
    .chunk = 256 << 10,
    .writeBlock = 256 << 10,
    .directBytes = 1 << 20,
    .headHold = 16 << 20,
    .tailHold = 4 << 20,
    .batch = 16 << 10,
    .batchPiece = 1 << 10,
    .nameWindow = 4 << 10,
    .layerBlock = 64 << 10,
};

// The fuzz build's sizes where an input picks none.
inline constexpr BufferSizes kSmallSizes{
    .chunk = 61,
    .writeBlock = 67,
    .directBytes = 150,
    .headHold = 97,
    .tailHold = 43,
    .batch = 23,
    .batchPiece = 7,
    .nameWindow = 53,
    .layerBlock = 71,
};

#ifdef B64PDF_SMALL_BUFFERS
// Set between runs only, never while an extraction is under way.
inline BufferSizes bufferSizes = kSmallSizes;
#else
inline constexpr BufferSizes bufferSizes = kFullSizes;
#endif

// A layer's text is read from this many bytes before the end of its first run (see LayerFilter):
// room for the run, the headers of a mail part or the keys of a JSON object before it. A rule of
// what is found, which the fuzz model states too, so no fuzz input changes it.
#ifdef B64PDF_SMALL_BUFFERS
inline constexpr std::size_t kLayerBack = 89;
#else
inline constexpr std::size_t kLayerBack = 16 << 10;
#endif
// Documents are looked for inside this many layers of Base64 text around their own: the
// decoded bytes of a stretch read as a source is read, and theirs in turn.
inline constexpr int kMaxLayers = 8;

}  // namespace b64pdf
