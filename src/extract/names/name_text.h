// The characters and text helpers that the readers of a sender's name share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace b64pdf::names {

bool IsBlank(char c);
bool IsLineBreak(char c);
bool IsSpace(char c);
bool IsAsciiLetter(char c);
char Lower(char c);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool EndsWithNoCase(std::string_view s, std::string_view end);
std::string_view TrimLeft(std::string_view s, std::string_view set);
std::string_view TrimRight(std::string_view s, std::string_view set);
std::string_view Trim(std::string_view s, std::string_view set);
int HexValue(char c);
// The number that the `digits` hex digits at `s[i]` give ("\u20AC", "\xE9"); nullopt when there
// are not so many.
std::optional<std::uint32_t> HexNumber(std::string_view s, std::size_t i, std::size_t digits);

// `s` with each `escape` and the two hex digits after it as the byte they give: "%XX" in RFC
// 2231, "=XX" in RFC 2047's Q encoding, where "_" stands for a blank as well.
std::string HexDecoded(std::string_view s, char escape, bool underscoreIsBlank = false);

// What stands in a name for what cannot be read as text there: an invalid sequence, bytes of a
// charset not known, a character that no file name may hold.
inline constexpr std::string_view kUnreadable = "_";

// Appends the Unicode scalar value `c` in UTF-8; anything else (a lone surrogate, a number past
// U+10FFFF) as kUnreadable.
void AppendUtf8(std::string& out, std::uint32_t c);

std::size_t SkipSpace(std::string_view s, std::size_t i);

// Appends what the backslash escape whose letter is `s[i]` stands for, `i` left on its last
// character; false when it stands for nothing.
using EscapeReader = bool (*)(std::string_view s, std::size_t& i, std::string& out);

// The string whose opening '"' is `s[i]`, its backslash escapes read by `escape`; nullopt when it
// does not close within `s` or holds an escape that stands for nothing. `i` ends past its closing
// quote.
std::optional<std::string> ReadEscapedQuoted(std::string_view s, std::size_t& i,
                                             EscapeReader escape);

// A URL's path segment or a YAML key names a file when it ends in an extension: a dot with text
// before it and after it one to eight letters and digits, a letter among them ("report.pdf",
// "a.7z"; not "data", ".profile", "1.2" or "dir.d/").
bool LooksLikeFileName(std::string_view name);

}  // namespace b64pdf::names
