#include "extract/names/encoded_words.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "extract/names/name_text.h"
#include "platform/charset.h"

namespace b64pdf::names {

namespace {

// Windows-1252's characters at 0x80-0x9F. The five bytes it leaves out stand for the C1 control
// of their own number, as browsers read them.
constexpr std::uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Whether text in `charset` is read as Windows-1252. ISO-8859-1 text is too: mailers label
// Windows-1252 text so, and the two differ only where ISO-8859-1 has C1 controls.
bool IsWindows1252(std::string_view charset) {
    for (std::string_view label : {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "latin-1",
                                   "l1", "windows-1252", "cp1252"})
        if (EqualsNoCase(charset, label)) return true;
    return false;
}

// Whether text in `charset` is kept as it is: UTF-8, and ASCII, which mailers write UTF-8 under
// too.
bool IsKept(std::string_view charset) {
    for (std::string_view label : {"", "utf-8", "utf8", "us-ascii", "ascii"})
        if (EqualsNoCase(charset, label)) return true;
    return false;
}

// The ASCII of `bytes`, each run of other bytes as kUnreadable.
std::string AsciiOnly(std::string_view bytes) {
    std::string out;
    bool inRun = false;
    for (const char c : bytes) {
        const bool ascii = static_cast<unsigned char>(c) < 0x80;
        if (ascii) out += c;
        if (!ascii && !inRun) out += kUnreadable;
        inRun = !ascii;
    }
    return out;
}

// RFC 2047 encoded words: =?charset?B?base64?= and =?charset?Q?quoted?=

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::optional<std::string> DecodeB(std::string_view text) {
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : TrimRight(text, "=")) {
        const int v = Base64Value(c);
        if (v < 0) return std::nullopt;
        bits = bits << 6 | static_cast<std::uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>(bits >> count & 0xFF);
        }
    }
    return out;
}

struct EncodedWord {
    std::string text;  // in UTF-8
    std::size_t length;
};

// The encoded word at the front of `s`, if one stands there.
std::optional<EncodedWord> ReadEncodedWord(std::string_view s) {
    if (s.substr(0, 2) != "=?") return std::nullopt;
    const std::size_t charsetEnd = s.find('?', 2);
    if (charsetEnd == std::string_view::npos || charsetEnd == 2) return std::nullopt;
    if (charsetEnd + 2 >= s.size() || s[charsetEnd + 2] != '?') return std::nullopt;
    const char encoding = Lower(s[charsetEnd + 1]);
    const std::size_t textBegin = charsetEnd + 3;
    const std::size_t textEnd = s.find('?', textBegin);
    if (textEnd == std::string_view::npos || textEnd + 1 >= s.size() || s[textEnd + 1] != '=')
        return std::nullopt;
    const std::string_view charset = s.substr(2, charsetEnd - 2);
    const std::string_view text = s.substr(textBegin, textEnd - textBegin);
    if (charset.find_first_of(" \t") != std::string_view::npos ||
        text.find_first_of(" \t") != std::string_view::npos)
        return std::nullopt;
    std::optional<std::string> bytes;
    if (encoding == 'b') bytes = DecodeB(text);
    if (encoding == 'q') bytes = HexDecoded(text, '=', true);
    if (!bytes) return std::nullopt;
    return EncodedWord{ToUtf8(*bytes, charset), textEnd + 2};
}

}  // namespace

std::string ToUtf8(std::string_view bytes, std::string_view charset) {
    // RFC 2231 lets a language follow the charset of an encoded word after "*".
    charset = charset.substr(0, charset.find('*'));
    if (IsKept(charset)) return std::string(bytes);
    if (IsWindows1252(charset)) {
        std::string out;
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : b);
        }
        return out;
    }
    std::optional<std::string> text = CharsetToUtf8(bytes, charset, kUnreadable);
    return text ? std::move(*text) : AsciiOnly(bytes);
}

std::string DecodeEncodedWords(std::string_view value) {
    std::string out;
    std::string gap;  // blanks after an encoded word, written once something else follows
    bool afterWord = false;
    for (std::size_t i = 0; i < value.size();) {
        if (const std::optional<EncodedWord> word = ReadEncodedWord(value.substr(i))) {
            if (!afterWord) out += gap;
            gap.clear();
            out += word->text;
            afterWord = true;
            i += word->length;
        } else if (IsBlank(value[i])) {
            gap += value[i++];
        } else {
            out += gap;
            gap.clear();
            out += value[i++];
            afterWord = false;
        }
    }
    return out + gap;
}

}  // namespace b64pdf::names
