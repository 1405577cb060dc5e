/*
 * Escapes control characters in one pass over the bytes and copies the rest unchanged.
 */
#include "cli/printable.h"

namespace b64pdf::cli {

namespace {

void AppendEscaped(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (c == '\t') return out.append("\\t"), void();
    if (c == '\n') return out.append("\\n"), void();
    if (c == '\r') return out.append("\\r"), void();
    out += "\\x";
    // High four bits first, then the low ones: 0x1B takes kHex[1] and kHex[11] and becomes \x1B.
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

}  // namespace

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // U+0080 to U+009F: 0xC2 followed by 0x80 to 0x9F.
        const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                        (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
        // Both bytes are escaped here, and ++i steps past the second. 0xC2 0x85 gives \xC2\x85,
        // while 0xC2 0xA9 fails the mask (0xA9 & 0xE0 is 0xA0) and is copied.
        if (c1) {
            AppendEscaped(out, c);
            AppendEscaped(out, static_cast<unsigned char>(text[++i]));
        } else if (c < 0x20 || c == 0x7F) {
            AppendEscaped(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace b64pdf::cli
