/*
 * Supplies the character tests, trimming, hex decoding and quoted-string reading that the name
 * readers build on. HexValue is the base of both hex paths: HexNumber reads a fixed count of
 * digits as one number, while HexDecoded replaces escapes throughout a text. ReadEscapedQuoted
 * finds the end of a string and leaves the meaning of each backslash to the caller's function, the
 * two sharing one index. The functions keep no state, and the trimmed views point into the
 * caller's text, so they must not outlive it.
 */
#include "extract/names/name_text.h"

#include "platform/charset.h"

namespace b64pdf::names {

namespace {

// The byte that the two hex digits at `s[i]` stand for; nullopt when they are no hex digits.
std::optional<char> HexByte(std::string_view s, std::size_t i) {
    // `i` may equal the size, when the escape character comes last. In "%4" only one digit is
    // left, so there is no byte.
    if (i + 1 >= s.size()) return std::nullopt;
    const int high = HexValue(s[i]);
    const int low = HexValue(s[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    return static_cast<char>(high << 4 | low);
}

}  // namespace

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

bool IsSpace(char c) {
    return IsBlank(c) || IsLineBreak(c);
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsAsciiLetter(char c) {
    // Lower changes only A to Z, so one range covers both cases; bytes from 0x80 up fall outside
    // it whether char is signed or not.
    return Lower(c) >= 'a' && Lower(c) <= 'z';
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool EndsWithNoCase(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && EqualsNoCase(s.substr(s.size() - end.size()), end);
}

std::string_view TrimLeft(std::string_view s, std::string_view set) {
    const std::size_t first = s.find_first_not_of(set);
    return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

std::string_view TrimRight(std::string_view s, std::string_view set) {
    const std::size_t last = s.find_last_not_of(set);
    return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

std::string_view Trim(std::string_view s, std::string_view set) {
    return TrimRight(TrimLeft(s, set), set);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::uint32_t> HexNumber(std::string_view s, std::size_t i, std::size_t digits) {
    // The first test keeps the subtraction from wrapping, and subtracting avoids an overflow in `i
    // + digits`.
    if (i > s.size() || digits > s.size() - i) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t k = i; k < i + digits; ++k) {
        const int v = HexValue(s[k]);
        if (v < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(v);
    }
    return value;
}

std::string HexDecoded(std::string_view s, char escape, bool underscoreIsBlank) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // An escape without two hex digits stays as text: "50%.pdf" comes out unchanged. Decoded
        // bytes are not read again, so "%2541" gives "%41".
        const std::optional<char> escaped = s[i] == escape ? HexByte(s, i + 1) : std::nullopt;
        if (escaped) {
            out += *escaped;
            i += 2;
        } else {
            out += underscoreIsBlank && s[i] == '_' ? ' ' : s[i];
        }
    }
    return out;
}

void AppendUtf8(std::string& out, std::uint32_t c) {
    if (!AppendScalar(out, c)) out += kUnreadable;
}

std::size_t SkipSpace(std::string_view s, std::size_t i) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    return i;
}

std::optional<std::string> ReadEscapedQuoted(std::string_view s, std::size_t& i,
                                             EscapeReader escape) {
    std::string out;
    for (++i; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            ++i;
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // `escape` must leave `i` on its last character, since the loop then steps past it.
        if (++i >= s.size() || !escape(s, i, out)) return std::nullopt;
    }
    return std::nullopt;
}

bool LooksLikeFileName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // Only the last dot counts: "a.tar.gz" is judged by "gz", and "report.pdf.1" fails for want of
    // a letter.
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view extension = name.substr(dot + 1);
    if (extension.empty() || extension.size() > 8) return false;
    bool letter = false;
    for (const char c : extension) {
        if (!IsAsciiLetter(c) && (c < '0' || c > '9')) return false;
        letter = letter || IsAsciiLetter(c);
    }
    return letter;
}

}  // namespace b64pdf::names
