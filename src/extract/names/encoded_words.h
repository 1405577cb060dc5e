// Text in mail headers: RFC 2047 encoded words, and the character sets of names.
#pragma once

#include <string>
#include <string_view>

namespace b64pdf::names {

// `bytes` in `charset` as UTF-8. Those in UTF-8, US-ASCII or a charset not known here are kept as
// they are.
std::string ToUtf8(std::string_view bytes, std::string_view charset);

// `value` with its encoded words decoded; the blanks between two adjacent words go.
std::string DecodeEncodedWords(std::string_view value);

}  // namespace b64pdf::names
