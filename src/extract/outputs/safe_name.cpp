#include "extract/outputs/safe_name.h"

#include <cstdint>

#include "extract/names/name_text.h"

namespace b64pdf {

namespace {

using names::EndsWithNoCase;
using names::EqualsNoCase;
using names::kUnreadable;
using names::Trim;
using names::TrimLeft;
using names::TrimRight;

// One character read from UTF-8: a Unicode scalar value, or (valid false) the longest start of
// a well-formed sequence that stands there (at least one byte), as Unicode counts ill-formed
// subsequences for U+FFFD.
struct Utf8Char {
    std::uint32_t value;
    std::size_t length;
    bool valid;
};

Utf8Char ReadUtf8(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned lead = byte(i);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;  // the range of the second byte
    std::uint32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return {0, 1, false};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= s.size()) return {0, k, false};
        const unsigned b = byte(i + k);
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return {0, k, false};
        value = value << 6 | (b & 0x3F);
    }
    return {value, length, true};
}

// Controls, and the characters that make a name look other than it is: line and paragraph
// separators; the invisible ones (zero-width space, joiners, word joiner, invisible operators,
// the byte-order mark), with which two names look the same; the direction marks, embeddings,
// overrides and isolates, which reorder what is shown.
bool IsHidden(std::uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
           c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// The characters that Windows refuses in a name, but for the delimiters, which are gone by then.
bool IsRefusedByWindows(std::uint32_t c) {
    return c < 0x80 &&
           std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos;
}

// Windows' device names, which it opens as the device in any directory and with any extension.
bool IsDeviceName(std::string_view name) {
    const std::string_view base = Trim(name.substr(0, name.find('.')), " ");
    for (std::string_view device : {"con", "prn", "aux", "nul", "conin$", "conout$"})
        if (EqualsNoCase(base, device)) return true;
    if (base.size() < 4) return false;
    const std::string_view port = base.substr(0, 3);
    if (!EqualsNoCase(port, "com") && !EqualsNoCase(port, "lpt")) return false;
    const std::string_view number = base.substr(3);
    // Windows takes the superscript digits one to three for ports too.
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

// Windows drops dots and blanks at a name's end.
std::string_view TrimEnd(std::string_view stem) {
    return TrimRight(stem, ". ");
}

// `stem` cut to at most `max` bytes at a character boundary (it is valid UTF-8), without the dots
// and blanks that the cut leaves at its end.
std::string_view CutStem(std::string_view stem, std::size_t max) {
    if (stem.size() > max) {
        std::size_t n = max;
        while (n > 0 && (static_cast<unsigned char>(stem[n]) & 0xC0) == 0x80) --n;
        stem = stem.substr(0, n);
    }
    return TrimEnd(stem);
}

constexpr std::string_view kPdf = ".pdf";

}  // namespace

std::string SafeFileName(std::string_view name) {
    const std::size_t delimiter = name.find_last_of("/\\");
    if (delimiter != std::string_view::npos) name = name.substr(delimiter + 1);
    std::string clean;
    for (std::size_t i = 0; i < name.size();) {
        const Utf8Char c = ReadUtf8(name, i);
        if (!c.valid || IsRefusedByWindows(c.value))
            clean += kUnreadable;
        else if (!IsHidden(c.value))
            clean.append(name.substr(i, c.length));
        i += c.length;
    }
    const std::string_view whole = TrimEnd(clean);
    const bool isPdf = EndsWithNoCase(whole, kPdf);
    const std::string_view extension = isPdf ? whole.substr(whole.size() - kPdf.size()) : kPdf;
    std::string_view stem = isPdf ? whole.substr(0, whole.size() - kPdf.size()) : whole;
    // A leading dot hides the file; a leading dash makes it an option to the commands it is
    // handed to.
    stem = TrimEnd(TrimLeft(stem, ".- "));
    if (stem.empty()) return std::string();
    const std::size_t maxStem = kMaxNameBytes - kPdf.size();
    std::string safe(CutStem(stem, maxStem));
    // After the cut, which can leave one ("CON", blanks, "x"); the "_" costs a byte more.
    if (IsDeviceName(safe)) safe = CutStem("_" + safe, maxStem);
    return safe + std::string(extension);
}

std::string NumberedName(std::string_view safeName, unsigned n) {
    std::string safe = SafeFileName(safeName);
    if (safe.empty() || n < 2) return safe;
    const std::string number = " (" + std::to_string(n) + ")";
    const std::string_view stem = std::string_view(safe).substr(0, safe.size() - kPdf.size());
    const std::string_view extension = std::string_view(safe).substr(stem.size());
    return std::string(CutStem(stem, kMaxNameBytes - kPdf.size() - number.size())) + number +
           std::string(extension);
}

}  // namespace b64pdf
