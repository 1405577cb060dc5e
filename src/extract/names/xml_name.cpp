/*
 * Reads a file name from the XML start tag that ends right before the data. XmlName works
 * backwards from the end of the text to find the tag, then walks its attributes from left to
 * right, and XmlAttributeValue decodes the value it wants. A tag that breaks the expected form
 * gives no name at all, even if a name was already found in it.
 */
#include "extract/names/xml_name.h"

#include <cstdint>
#include <utility>

#include "extract/names/name_text.h"

namespace b64pdf::names {

namespace {

// An attribute value with its character and entity references decoded; its literal tabs and line
// breaks are blanks, as an XML parser reads them. A reference that is not well formed stays as
// it is; one to a number that names no character gives "_".
std::string XmlAttributeValue(std::string_view s) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // The '\n' that follows adds the blank, so a CRLF pair gives one blank and not two.
        if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        if (IsSpace(c)) {
            out += ' ';
            continue;
        }
        if (c != '&') {
            out += c;
            continue;
        }
        const std::string_view rest = s.substr(i + 1);
        bool done = false;
        for (const auto& [entity, character] : kEntities) {
            if (rest.substr(0, entity.size()) == entity) {
                out += character;
                // i stands on '&', so this moves it to the ';' and the loop steps past: for
                // "&amp;" at 0, i becomes 4.
                i += entity.size();
                done = true;
                break;
            }
        }
        const std::size_t semicolon = rest.find(';');
        if (!done && rest.size() > 1 && rest[0] == '#' && semicolon != std::string_view::npos) {
            const bool hex = rest[1] == 'x';
            const std::string_view digits = rest.substr(hex ? 2 : 1, semicolon - (hex ? 2 : 1));
            const std::string_view allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
            // At most 8 digits keep the number within 32 bits, hexadecimal FFFFFFFF included, so
            // stoul cannot throw; a longer reference stays as text.
            if (!digits.empty() && digits.size() <= 8 &&
                digits.find_first_not_of(allowed) == std::string_view::npos) {
                AppendUtf8(out, static_cast<std::uint32_t>(
                                    std::stoul(std::string(digits), nullptr, hex ? 16 : 10)));
                // semicolon counts from the character after '&', hence the 1: in "&#65;" it is 3
                // and i ends on 4.
                i += semicolon + 1;
                done = true;
            }
        }
        if (!done) out += c;
    }
    return out;
}

}  // namespace

std::optional<Found> XmlName(std::string_view before) {
    std::string_view text = TrimRight(before, " \t\r\n");
    if (EndsWithNoCase(text, "<![CDATA["))
        text = TrimRight(text.substr(0, text.size() - 9), " \t\r\n");
    // A tag that closes itself with "/>" holds no data, so it cannot name any.
    if (text.size() < 2 || text.back() != '>' || text[text.size() - 2] == '/') return std::nullopt;
    // No '<' stands in an attribute value, so the last one begins the tag.
    const std::size_t open = text.rfind('<');
    if (open == std::string_view::npos || open + 1 >= text.size()) return std::nullopt;
    const std::string_view tag = text.substr(open, text.size() - 1 - open);  // without '>'
    if (tag.size() < 2 || tag[1] == '/' || tag[1] == '!' || tag[1] == '?' || IsSpace(tag[1]))
        return std::nullopt;
    std::optional<Found> found;
    // A tag without attributes gives npos here, which skips the loop.
    std::size_t i = tag.find_first_of(" \t\r\n");
    while (i < tag.size()) {
        i = SkipSpace(tag, i);
        if (i >= tag.size()) break;
        const std::size_t nameBegin = i;
        while (i < tag.size() && tag[i] != '=' && !IsSpace(tag[i])) ++i;
        const std::string_view attribute = tag.substr(nameBegin, i - nameBegin);
        i = SkipSpace(tag, i);
        if (i >= tag.size() || tag[i] != '=') return std::nullopt;
        i = SkipSpace(tag, i + 1);
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return std::nullopt;
        // Only the same kind of quote closes the value, so "it's.pdf" in double quotes is read
        // whole.
        const std::size_t close = tag.find(tag[i], i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        // The offset is that of the attribute's name and holds for `before` too, as only its end
        // was trimmed: 5 in <doc filename="a.pdf"> at the text's start. A repeated attribute
        // replaces the earlier one.
        if (EqualsNoCase(attribute, "filename"))
            found = Found{open + nameBegin, XmlAttributeValue(tag.substr(i + 1, close - i - 1))};
        i = close + 1;
    }
    // An empty value counts as no name, so that it cannot win over a name from another format.
    if (found && found->name.empty()) return std::nullopt;
    return found;
}

}  // namespace b64pdf::names
