// Text in mail headers: RFC 2047 encoded words, and the character sets of names.
#pragma once

#include <string>
#include <string_view>

namespace b64pdf::names {

// `bytes` in `charset` (its name in any case, with or without RFC 2231's "*language") as UTF-8.
// Those in UTF-8 or US-ASCII, or without a charset, are kept as they are. Of a charset that the
// system does not convert the ASCII stays, and each run of other bytes is kUnreadable.
std::string ToUtf8(std::string_view bytes, std::string_view charset);

// `value` with its encoded words decoded; the blanks between two adjacent words go.
std::string DecodeEncodedWords(std::string_view value);

}  // namespace b64pdf::names
