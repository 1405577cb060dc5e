// Text in the charsets that mails name, as UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace b64pdf {

// `bytes` in the charset that `label` names (its IANA name or an alias that mail programs write,
// in any case) as UTF-8, with `replacement` for each run of bytes that is no text in it. Nothing
// when this system converts no charset of that name.
std::optional<std::string> CharsetToUtf8(std::string_view bytes, std::string_view label,
                                         std::string_view replacement);

// Appends the Unicode scalar value `c` in UTF-8; false, with nothing appended, for any other
// number (a surrogate, a number past U+10FFFF).
bool AppendScalar(std::string& out, std::uint32_t c);

}  // namespace b64pdf
