// The slow, plain answers that the fuzz targets hold the program to.
#pragma once

#include <optional>

#include "check.h"

namespace b64pdf::fuzz {

bool IsBase64Char(std::uint8_t b);

// The text less its first `skip` Base64 characters.
Bytes DropBase64Chars(const std::uint8_t* text, std::size_t size, unsigned skip);

// The literal block algorithm over memory streams.
Bytes LiteralDecode(const Bytes& text);

// The document of `text`: its bytes decoded as given, located by LocateDocument; when they hold
// none, the decoding with the first one, two or three Base64 characters dropped whose document
// header begins earliest in the text. Nothing when no grouping yields a document.
std::optional<Bytes> ExpectedDocument(const Bytes& text);

}  // namespace b64pdf::fuzz
