#include "extract/names/yaml_name.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "extract/names/name_text.h"

namespace b64pdf::names {

namespace {

// Where the line that ends at `end` begins.
std::size_t LineStart(std::string_view s, std::size_t end) {
    const std::size_t lineBreak =
        end == 0 ? std::string_view::npos : s.find_last_of("\r\n", end - 1);
    return lineBreak == std::string_view::npos ? 0 : lineBreak + 1;
}

// The escape of a double-quoted scalar whose letter is `s[i]`, appended to `out`; `i` ends on
// its last character. False for one that YAML does not know.
bool YamlEscape(std::string_view s, std::size_t& i, std::string& out) {
    static constexpr std::string_view kEscapes = "0abtnvfre \"/\\\t";
    static constexpr std::string_view kCharacters = {"\0\a\b\t\n\v\f\r\x1B \"/\\\t", 14};
    static constexpr std::pair<char, std::uint32_t> kNamedPoints[] = {
        {'N', 0x85}, {'_', 0xA0}, {'L', 0x2028}, {'P', 0x2029}};
    static constexpr std::pair<char, std::size_t> kHexEscapes[] = {{'x', 2}, {'u', 4}, {'U', 8}};
    const char escaped = s[i];
    if (const std::size_t k = kEscapes.find(escaped); k != std::string_view::npos) {
        out += kCharacters[k];
        return true;
    }
    std::optional<std::uint32_t> point;
    for (const auto& [letter, value] : kNamedPoints)
        if (escaped == letter) point = value;
    for (const auto& [letter, digits] : kHexEscapes) {
        if (escaped != letter) continue;
        point = HexNumber(s, i + 1, digits);
        if (point) i += digits;
    }
    if (!point) return false;
    AppendUtf8(out, *point);
    return true;
}

// The single-quoted scalar whose opening quote is `s[i]`, where "''" stands for a quote.
std::optional<std::string> ReadSingleQuoted(std::string_view s, std::size_t& i) {
    std::string out;
    for (++i; i < s.size(); ++i) {
        if (s[i] != '\'') {
            out += s[i];
        } else if (i + 1 < s.size() && s[i + 1] == '\'') {
            out += s[i++];
        } else {
            ++i;
            return out;
        }
    }
    return std::nullopt;
}

// A block mapping's entry as its line shows it: "key:", indented and maybe a sequence's item.
struct Entry {
    std::size_t keyAt;      // in the line
    std::string key;        // its quotes and escapes undone
    std::string_view rest;  // what follows the ':'
};

std::optional<Entry> ReadEntry(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    while (line.substr(i, 2) == "- ")
        for (i += 2; i < line.size() && line[i] == ' ';) ++i;
    if (i >= line.size()) return std::nullopt;
    const std::size_t keyAt = i;
    std::optional<std::string> key;
    if (line[i] == '"' || line[i] == '\'') {
        key = line[i] == '"' ? ReadEscapedQuoted(line, i, YamlEscape) : ReadSingleQuoted(line, i);
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (!key || i >= line.size() || line[i] != ':') return std::nullopt;
    } else {
        // A plain key: no indicator first, and it runs to the first ':' that a blank or the
        // line's end follows.
        if (std::string_view("[]{},#&*!|>%@`?:").find(line[i]) != std::string_view::npos)
            return std::nullopt;
        std::size_t colon = i;
        while ((colon = line.find(':', colon)) != std::string_view::npos &&
               colon + 1 < line.size() && !IsBlank(line[colon + 1]))
            ++colon;
        if (colon == std::string_view::npos) return std::nullopt;
        key = std::string(TrimRight(line.substr(i, colon - i), " \t"));
        if (key->find(" #") != std::string::npos || key->find("\t#") != std::string::npos)
            return std::nullopt;
        i = colon;
    }
    return Entry{keyAt, std::move(*key), line.substr(i + 1)};
}

// The blank-separated words of `s`.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    for (std::size_t i = 0; i < s.size();) {
        if (IsBlank(s[i])) {
            ++i;
            continue;
        }
        const std::size_t end = s.find_first_of(" \t", i);
        words.push_back(s.substr(i, end - i));
        i = end == std::string_view::npos ? s.size() : end;
    }
    return words;
}

// A node's tag or anchor: "!!binary", "!<tag:yaml.org,2002:binary>", "&doc".
bool IsProperty(std::string_view word) {
    return word[0] == '!' || word[0] == '&';
}

// A block scalar's header: '|' or '>', then a chomping indicator and an indentation digit.
bool IsBlockIndicator(std::string_view word) {
    if (word[0] != '|' && word[0] != '>') return false;
    word.remove_prefix(1);
    return word.size() <= 2 && word.find_first_not_of("+-123456789") == std::string_view::npos;
}

// The data begins right after the ':' of the entry: blanks, node properties and blanks, maybe
// an opening quote.
bool DataFollows(std::string_view rest) {
    if (rest.empty() || !IsBlank(rest[0])) return false;
    std::vector<std::string_view> words = Words(rest);
    if (!words.empty() && !IsBlank(rest.back())) {
        if (words.back() != "\"" && words.back() != "'") return false;
        words.pop_back();
    }
    for (const std::string_view word : words)
        if (!IsProperty(word)) return false;
    return true;
}

// What the entry's line holds after its ':' when its value begins on the lines below: node
// properties, maybe a block scalar's header, maybe a comment. Nullopt when it holds anything
// else; otherwise whether it is a block scalar.
std::optional<bool> ValueBelow(std::string_view rest) {
    if (!rest.empty() && !IsBlank(rest[0])) return std::nullopt;
    for (std::size_t hash = rest.find('#'); hash != std::string_view::npos;
         hash = rest.find('#', hash + 1)) {
        if (IsBlank(rest[hash - 1])) {
            rest = rest.substr(0, hash);
            break;
        }
    }
    std::vector<std::string_view> words = Words(rest);
    const bool block = !words.empty() && IsBlockIndicator(words.back());
    if (block) words.pop_back();
    for (const std::string_view word : words)
        if (!IsProperty(word)) return std::nullopt;
    return block;
}

std::optional<Found> Named(std::optional<Entry> entry, std::size_t lineAt) {
    if (!LooksLikeFileName(entry->key)) return std::nullopt;
    return Found{lineAt + entry->keyAt, std::move(entry->key)};
}

}  // namespace

std::optional<Found> YamlName(std::string_view before, bool atLineStart) {
    const std::size_t lastAt = LineStart(before, before.size());
    const std::string_view last = before.substr(lastAt);
    const bool lastWhole = lastAt > 0 || atLineStart;
    if (std::optional<Entry> entry = lastWhole ? ReadEntry(last) : std::nullopt)
        return DataFollows(entry->rest) ? Named(std::move(entry), lastAt) : std::nullopt;

    // The data on a line below its key's: the last line is its indentation, maybe with an
    // opening quote; blank lines may stand between.
    std::string_view indentation = last;
    const bool quoted = !last.empty() && (last.back() == '"' || last.back() == '\'');
    if (quoted) indentation.remove_suffix(1);
    if (indentation.find_first_not_of(' ') != std::string_view::npos) return std::nullopt;
    std::size_t end = lastAt;
    std::size_t start = 0;
    for (;;) {
        while (end > 0 && IsLineBreak(before[end - 1])) --end;
        if (end == 0) return std::nullopt;
        start = LineStart(before, end);
        if (before.substr(start, end - start).find_first_not_of(" \t") != std::string_view::npos)
            break;
        end = start;
    }
    if (start == 0 && !atLineStart) return std::nullopt;
    std::optional<Entry> entry = ReadEntry(before.substr(start, end - start));
    if (!entry || indentation.size() <= entry->keyAt) return std::nullopt;
    const std::optional<bool> block = ValueBelow(entry->rest);
    if (!block || (*block && quoted)) return std::nullopt;
    return Named(std::move(entry), start);
}

}  // namespace b64pdf::names
