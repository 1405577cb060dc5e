// The slow, plain answers that the fuzz targets hold the program to.
#pragma once

#include <optional>
#include <vector>

#include "check.h"

namespace b64pdf::fuzz {

bool IsBase64Char(std::uint8_t b);

// The text less its first `skip` Base64 characters.
Bytes DropBase64Chars(const std::uint8_t* text, std::size_t size, unsigned skip);

// The literal block algorithm over memory streams.
Bytes LiteralDecode(const Bytes& text);

// The documents of `text`, the first whole one or all of them, by the rules written out plainly
// over the whole text at once: UTF-16 text read as its characters; the stretches of one encoding
// each, escapes read; in each stretch the documents of the grouping whose first header begins
// first, but for the last one of a stretch that may go on in the other alphabet (it ends at "-"
// or "_" between letters or digits and holds neither "+" nor "/"); when no stretch holds one (in
// the standard alphabet, then in the URL-safe one where the text holds "-" or "_"), the whole text
// read as one, in the same way but for layers. A grouping whose decoded bytes show a run of text
// before its header (through a DER structure's OCTET STRINGs, where they are one) and earlier than
// any other grouping's mark holds a layer: that text, read in its stretches as a source is, up to
// kMaxLayers deep, gives its documents before the grouping's own.
std::vector<Bytes> ExpectedDocuments(const Bytes& text, bool all);

}  // namespace b64pdf::fuzz
