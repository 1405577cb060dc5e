#include "extract/names/json_name.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "extract/names/name_text.h"

namespace b64pdf::names {

namespace {

// The UTF-16 code unit that the four hex digits at `s[i]` give, as in JSON's "\uXXXX".
std::optional<std::uint32_t> Utf16Unit(std::string_view s, std::size_t i) {
    return HexNumber(s, i, 4);
}

// The JSON escape whose letter is `s[i]`, appended to `out`; `i` ends on its last character.
bool JsonEscape(std::string_view s, std::size_t& i, std::string& out) {
    const char escaped = s[i];
    if (escaped != 'u') {
        // '"', '\\' and '/' stand for themselves, and so does what no writer should send.
        const std::size_t named = std::string_view("bfnrt").find(escaped);
        out += named == std::string_view::npos ? escaped : "\b\f\n\r\t"[named];
        return true;
    }
    const std::optional<std::uint32_t> unit = Utf16Unit(s, i + 1);
    if (!unit) {
        out += escaped;
        return true;
    }
    i += 4;
    std::uint32_t value = *unit;
    // A high surrogate joins the low one escaped right after it.
    const std::optional<std::uint32_t> low =
        s.substr(i + 1, 2) == "\\u" ? Utf16Unit(s, i + 3) : std::nullopt;
    if (value >= 0xD800 && value < 0xDC00 && low && *low >= 0xDC00 && *low < 0xE000) {
        value = 0x10000 + ((value - 0xD800) << 10) + (*low - 0xDC00);
        i += 6;
    }
    AppendUtf8(out, value);
    return true;
}

// The JSON string whose opening quote is `s[i]`, its escapes decoded; nullopt when it does not
// close within `s`. `i` ends past its closing quote.
std::optional<std::string> ReadJsonString(std::string_view s, std::size_t& i) {
    return ReadEscapedQuoted(s, i, JsonEscape);
}

struct JsonKey {
    std::size_t at;  // its opening quote
    bool isFileName;
    std::string value;
};

// Every "filename", "fileName" and "name" that stands as a key (after '{' or ',' or at the
// window's start, before ':') with a whole string value.
std::vector<JsonKey> JsonNameKeys(std::string_view s) {
    std::vector<JsonKey> keys;
    for (std::size_t q = s.find('"'); q != std::string_view::npos; q = s.find('"', q + 1)) {
        const std::string_view rest = s.substr(q);
        std::size_t i = 0;
        bool isFileName = false;
        if (rest.substr(0, 10) == "\"filename\"" || rest.substr(0, 10) == "\"fileName\"") {
            i = 10;
            isFileName = true;
        } else if (rest.substr(0, 6) == "\"name\"") {
            i = 6;
        } else {
            continue;
        }
        const std::size_t previous = s.find_last_not_of(" \t\r\n", q == 0 ? 0 : q - 1);
        if (q > 0 && previous != std::string_view::npos && s[previous] != '{' && s[previous] != ',')
            continue;
        i = SkipSpace(s, q + i);
        if (i >= s.size() || s[i] != ':') continue;
        i = SkipSpace(s, i + 1);
        if (i >= s.size() || s[i] != '"') continue;
        std::optional<std::string> value = ReadJsonString(s, i);
        if (value) keys.push_back({q, isFileName, std::move(*value)});
    }
    return keys;
}

// The nesting seen from one key to the end of the window.
struct JsonReach {
    int lowest = 0;        // the lowest depth met, the key's object being 0
    int final = 0;         // the depth at the end
    bool inValue = false;  // the window ends inside a string that is a member's value
};

// The key's object holds the data itself when the scan from the key never closes that object and
// ends in it, inside a value string. '[' and ']' nest as '{' and '}' do: data in an array is no
// member of the key's object. Each scan reads on to the next key only, whose reach is known (the
// keys are scanned from the last), so the window is read once. In JSON every key stands outside
// strings, even in a window that begins inside one; where a scan meets the next key inside a
// string the text is no JSON, and the key scanned holds no data.
std::vector<JsonReach> JsonReaches(std::string_view s, const std::vector<JsonKey>& keys) {
    std::vector<JsonReach> reaches(keys.size());
    for (std::size_t k = keys.size(); k-- > 0;) {
        const bool last = k + 1 == keys.size();
        const std::size_t end = last ? s.size() : keys[k + 1].at;
        int depth = 0;
        bool inString = false;
        bool stringIsValue = false;
        char lastToken = 0;
        JsonReach& reach = reaches[k];
        std::size_t i = keys[k].at;
        for (; i < end; ++i) {
            const char c = s[i];
            if (inString) {
                if (c == '\\') {
                    ++i;
                } else if (c == '"') {
                    inString = false;
                    lastToken = c;
                }
            } else if (c == '"') {
                inString = true;
                stringIsValue = lastToken == ':';
            } else if (c == '{' || c == '[') {
                ++depth;
                lastToken = c;
            } else if (c == '}' || c == ']') {
                reach.lowest = std::min(reach.lowest, --depth);
                lastToken = c;
            } else if (!IsSpace(c)) {
                lastToken = c;
            }
        }
        if (last) {
            reach.final = depth;
            reach.inValue = inString && stringIsValue;
        } else if (i == end && !inString) {
            const JsonReach& rest = reaches[k + 1];
            reach.lowest = std::min(reach.lowest, depth + rest.lowest);
            reach.final = depth + rest.final;
            reach.inValue = rest.inValue;
        }
    }
    return reaches;
}

}  // namespace

std::optional<Found> JsonName(std::string_view before) {
    std::vector<JsonKey> keys = JsonNameKeys(before);
    const std::vector<JsonReach> reaches = JsonReaches(before, keys);
    std::optional<Found> name;
    std::optional<Found> fileName;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const JsonReach& r = reaches[k];
        if (r.lowest < 0 || r.final != 0 || !r.inValue || keys[k].value.empty()) continue;
        (keys[k].isFileName ? fileName : name) = Found{keys[k].at, std::move(keys[k].value)};
    }
    return fileName ? fileName : name;
}

}  // namespace b64pdf::names
