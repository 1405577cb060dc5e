// The sizes of the extraction's buffers and holds. The fuzz build makes every one of them small,
// so that short inputs meet chunk edges, fill the write blocks and spill what is held back.
#pragma once

#include <cstddef>

namespace b64pdf {

#ifdef B64PDF_SMALL_BUFFERS
inline constexpr std::size_t kChunk = 61;
inline constexpr std::size_t kWriteBlock = 67;
inline constexpr std::size_t kDirectBytes = 150;
inline constexpr std::size_t kHeadHold = 97;
inline constexpr std::size_t kTailHold = 43;
inline constexpr std::size_t kBatch = 23;
inline constexpr std::size_t kBatchPiece = 7;
inline constexpr std::size_t kNameWindow = 53;
inline constexpr std::size_t kLayerBack = 89;
inline constexpr std::size_t kLayerBlock = 71;
#else
// How much of the source one read takes. The chunk and its decoded bytes stay in a core's L2
// cache between the read and the decoding: with 1 MiB the decoding ran at less than half the
// speed. Memory stays bounded by a few such blocks whatever the size of the source.
inline constexpr std::size_t kChunk = 256 << 10;
// The output is written in blocks of this size (the last one of a document aside), whatever
// pieces the source's escapes and line breaks cut the decoded bytes into.
inline constexpr std::size_t kWriteBlock = 256 << 10;
// The first bytes of a document are written on the reading thread: a small document is not worth
// a writing thread.
inline constexpr std::size_t kDirectBytes = 1 << 20;
// Into an output that cannot be cut back (a pipe), the first bytes of a document wait in memory
// until its trailer shows, so that a document that breaks off that early leaves no trace there.
inline constexpr std::size_t kHeadHold = 16 << 20;
// Bytes after a trailer wait until a later trailer claims them: this many in memory, the rest in
// an anonymous temporary file.
inline constexpr std::size_t kTailHold = 4 << 20;
// Short pieces of a stretch's text (the lines between escapes) wait to be decoded together, up to
// kBatch bytes; pieces of kBatchPiece bytes and more are decoded as they come.
inline constexpr std::size_t kBatch = 16 << 10;
inline constexpr std::size_t kBatchPiece = 1 << 10;
// A document's file name is looked for in this much of the text before its Base64 text: a mail
// part's headers, the keys of a JSON object before its data, an XML start tag.
inline constexpr std::size_t kNameWindow = 4 << 10;
// A layer's text is read from this many bytes before the end of its first run (see LayerFilter):
// room for the run, the headers of a mail part or the keys of a JSON object before it.
inline constexpr std::size_t kLayerBack = 16 << 10;
// A layer's text is read in pieces of at most this size.
inline constexpr std::size_t kLayerBlock = 64 << 10;
#endif
// Documents are looked for inside this many layers of Base64 text around their own: the
// decoded bytes of a stretch read as a source is read, and theirs in turn.
inline constexpr int kMaxLayers = 8;

}  // namespace b64pdf
