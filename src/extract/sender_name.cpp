#include "extract/sender_name.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace b64pdf {

namespace {

// Characters and text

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

// The byte that the two hex digits at `s[i]` stand for; nullopt when they are no hex digits.
std::optional<char> HexByte(std::string_view s, std::size_t i) {
    if (i + 1 >= s.size()) return std::nullopt;
    const int high = HexValue(s[i]);
    const int low = HexValue(s[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    return static_cast<char>(high << 4 | low);
}

// `s` with each `escape` and the two hex digits after it as the byte they give: "%XX" in RFC
// 2231, "=XX" in RFC 2047's Q encoding, where "_" stands for a blank as well.
std::string HexDecoded(std::string_view s, char escape, bool underscoreIsBlank = false) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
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

bool IsScalarValue(std::uint32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Appends the Unicode scalar value `c` in UTF-8; anything else (a lone surrogate, a number past
// U+10FFFF) as "_", as SafeFileName writes an invalid sequence.
void AppendUtf8(std::string& out, std::uint32_t c) {
    if (!IsScalarValue(c)) {
        out += '_';
    } else if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Character sets of names in mail headers

// Windows-1252's characters at 0x80-0x9F. The five bytes it leaves out stand for the C1 control
// of their own number, as browsers read them.
constexpr std::uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Whether text in `charset` is read as Windows-1252. ISO-8859-1 text is too: mailers label
// Windows-1252 text so, and the two differ only where ISO-8859-1 has C1 controls.
bool IsWindows1252(std::string_view charset) {
    // RFC 2231 lets a language follow the charset of an encoded word after "*".
    charset = charset.substr(0, charset.find('*'));
    for (std::string_view label : {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "latin-1",
                                   "l1", "windows-1252", "cp1252"})
        if (EqualsNoCase(charset, label)) return true;
    return false;
}

// `bytes` in `charset` as UTF-8. Those in UTF-8, US-ASCII or a charset not known here are kept as
// they are.
std::string ToUtf8(std::string_view bytes, std::string_view charset) {
    if (!IsWindows1252(charset)) return std::string(bytes);
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : b);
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

// `value` with its encoded words decoded; the blanks between two adjacent words go.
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

// MIME header parameters (RFC 2045, RFC 2231)

struct Parameter {
    std::string name;  // in lower case
    std::string value;
};

// The quoted string that begins at `s[i]` (a '"'), its backslash escapes undone; `i` ends past
// its closing quote, or at the end of `s` when that is missing.
std::string ReadQuoted(std::string_view s, std::size_t& i) {
    std::string out;
    for (++i; i < s.size(); ++i) {
        if (s[i] == '"') {
            ++i;
            break;
        }
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        out += s[i];
    }
    return out;
}

// The parameters of an unfolded header value: what follows its first ';'.
std::vector<Parameter> Parameters(std::string_view value) {
    std::vector<Parameter> params;
    std::size_t i = value.find(';');
    while (i < value.size()) {
        ++i;  // past ';'
        const std::size_t nameEnd = value.find_first_of("=;", i);
        std::string_view name = Trim(value.substr(i, nameEnd - i), " \t");
        i = nameEnd;
        if (i >= value.size() || value[i] == ';') continue;
        ++i;  // past '='
        while (i < value.size() && IsBlank(value[i])) ++i;
        std::string text;
        if (i < value.size() && value[i] == '"') {
            text = ReadQuoted(value, i);
            i = value.find(';', i);
        } else {
            const std::size_t end = value.find(';', i);
            text = Trim(value.substr(i, end - i), " \t");
            i = end;
        }
        std::string lower;
        for (const char c : name) lower += Lower(c);
        params.push_back({std::move(lower), std::move(text)});
    }
    return params;
}

const std::string* Find(const std::vector<Parameter>& params, std::string_view name) {
    for (const Parameter& p : params)
        if (p.name == name) return &p.value;
    return nullptr;
}

// Splits RFC 2231's "charset'language'text" into the charset and the text.
std::string_view SplitCharset(std::string_view s, std::string_view& charset) {
    const std::size_t first = s.find('\'');
    const std::size_t second = first == std::string_view::npos ? first : s.find('\'', first + 1);
    if (second == std::string_view::npos) return s;
    charset = s.substr(0, first);
    return s.substr(second + 1);
}

// RFC 2231 continuations of `base`: "base*0", "base*1*", ... joined in the order of their
// numbers, from 0 on as long as none is missing. Only the starred ones are percent-encoded.
std::string JoinedContinuations(const std::vector<Parameter>& params, std::string_view base) {
    std::map<unsigned, const Parameter*> pieces;
    const std::string prefix = std::string(base) + "*";
    for (const Parameter& p : params) {
        if (p.name.size() <= prefix.size() || p.name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string_view number = std::string_view(p.name).substr(prefix.size());
        if (number.back() == '*') number.remove_suffix(1);
        if (number.empty() || number.size() > 3 ||
            number.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        pieces.emplace(static_cast<unsigned>(std::stoul(std::string(number))), &p);
    }
    std::string_view charset;
    std::string bytes;
    for (unsigned n = 0;; ++n) {
        const auto at = pieces.find(n);
        if (at == pieces.end()) break;
        const Parameter& piece = *at->second;
        if (piece.name.back() != '*') {
            bytes += piece.value;
            continue;
        }
        std::string_view text = piece.value;
        if (n == 0) text = SplitCharset(text, charset);
        bytes += HexDecoded(text, '%');
    }
    return ToUtf8(bytes, charset);
}

// The value of the parameter `base` in UTF-8: RFC 2231's extended form "base*" first, then its
// continuations, then the plain form with its encoded words decoded. Empty when none has one.
std::string ParameterValue(const std::vector<Parameter>& params, std::string_view base) {
    if (const std::string* extended = Find(params, std::string(base) + "*")) {
        std::string_view charset;
        const std::string_view text = SplitCharset(*extended, charset);
        std::string value = ToUtf8(HexDecoded(text, '%'), charset);
        if (!value.empty()) return value;
    }
    std::string joined = JoinedContinuations(params, base);
    if (!joined.empty()) return DecodeEncodedWords(joined);
    const std::string* plain = Find(params, base);
    return plain ? DecodeEncodedWords(*plain) : std::string();
}

// Mail part headers

struct Found {
    std::size_t at;  // where its header, key or attribute begins in `before`
    std::string name;
};

// The lines of `s`, ended by CR LF, LF or CR alone.
class TLines {
  public:
    explicit TLines(std::string_view s, std::size_t from = 0) : s_(s), next_(from) {}
    // The next line without its break, and where it begins; false past the end.
    bool Next(std::string_view& line, std::size_t& at) {
        if (next_ >= s_.size()) return false;
        at = next_;
        next_ = std::min(s_.find_first_of("\r\n", at), s_.size());
        line = s_.substr(at, next_ - at);
        if (next_ < s_.size() && s_[next_] == '\r') ++next_;
        if (next_ < s_.size() && s_[next_] == '\n') ++next_;
        return true;
    }
    // Where the line after the last one read begins.
    std::size_t Position() const { return next_; }

  private:
    std::string_view s_;
    std::size_t next_;
};

// The length of the field name that begins `line` when it is a header line ("Name:"); 0 if not.
std::size_t FieldNameLength(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] > ' ' && line[i] < 0x7F && line[i] != ':') ++i;
    const std::size_t length = i;
    while (i < line.size() && IsBlank(line[i])) ++i;
    return length > 0 && i < line.size() && line[i] == ':' ? length : 0;
}

// A mail part's headers: those of the block that ends where only line breaks and blanks are left
// before the data, after the last boundary ("--" at a line's start) and the last blank line.
// Content-Disposition's filename wins over Content-Type's name.
std::optional<Found> MimeName(std::string_view before) {
    const std::string_view text = TrimRight(before, " \t\r\n");
    // The data begins on a line of its own.
    if (before.substr(text.size()).find_first_of("\r\n") == std::string_view::npos)
        return std::nullopt;
    std::size_t blockStart = 0;
    {
        TLines lines(text);
        std::string_view line;
        std::size_t at = 0;
        while (lines.Next(line, at))
            if (line.substr(0, 2) == "--" || Trim(line, " \t").empty())
                blockStart = lines.Position();
    }
    // Unfolded headers, each with where it begins. Continuation lines with no header line before
    // them belong to a header cut off at the window's start: they go with it.
    std::vector<std::pair<std::size_t, std::string>> headers;
    bool inHeader = false;
    TLines lines(text, blockStart);
    std::string_view line;
    std::size_t at = 0;
    while (lines.Next(line, at)) {
        if (!line.empty() && IsBlank(line[0])) {
            if (inHeader) headers.back().second += line;
        } else {
            inHeader = FieldNameLength(line) > 0;
            if (inHeader) headers.emplace_back(at, std::string(line));
        }
    }
    std::optional<Found> fromType;
    std::optional<Found> fromDisposition;
    for (const auto& [start, header] : headers) {
        const std::size_t nameLength = FieldNameLength(header);
        const std::string_view field = std::string_view(header).substr(0, nameLength);
        const std::string_view value = std::string_view(header).substr(header.find(':') + 1);
        const bool disposition = EqualsNoCase(field, "content-disposition");
        if (!disposition && !EqualsNoCase(field, "content-type")) continue;
        std::string name = ParameterValue(Parameters(value), disposition ? "filename" : "name");
        if (name.empty()) continue;
        (disposition ? fromDisposition : fromType) = Found{start, std::move(name)};
    }
    return fromDisposition ? fromDisposition : fromType;
}

// JSON

// The UTF-16 code unit that the four hex digits at `s[i]` give, as in JSON's "\uXXXX".
std::optional<std::uint32_t> Utf16Unit(std::string_view s, std::size_t i) {
    if (i + 4 > s.size()) return std::nullopt;
    std::uint32_t unit = 0;
    for (std::size_t k = i; k < i + 4; ++k) {
        const int v = HexValue(s[k]);
        if (v < 0) return std::nullopt;
        unit = unit << 4 | static_cast<std::uint32_t>(v);
    }
    return unit;
}

// The JSON string whose opening quote is `s[i]`, its escapes decoded; nullopt when it does not
// close within `s`. `i` ends past its closing quote.
std::optional<std::string> ReadJsonString(std::string_view s, std::size_t& i) {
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
        if (++i >= s.size()) return std::nullopt;
        const char escaped = s[i];
        if (escaped != 'u') {
            // '"', '\\' and '/' stand for themselves, and so does what no writer should send.
            const std::size_t named = std::string_view("bfnrt").find(escaped);
            out += named == std::string_view::npos ? escaped : "\b\f\n\r\t"[named];
            continue;
        }
        const std::optional<std::uint32_t> unit = Utf16Unit(s, i + 1);
        if (!unit) {
            out += escaped;
            continue;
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
    }
    return std::nullopt;
}

std::size_t SkipSpace(std::string_view s, std::size_t i) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    return i;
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

// A member of the object whose string member holds the data; "filename" and "fileName" win over
// "name".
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

// XML

// An attribute value with its character and entity references decoded; its literal tabs and line
// breaks are blanks, as an XML parser reads them. A reference that is not well formed stays as
// it is; one to a number that names no character gives "_".
std::string XmlAttributeValue(std::string_view s) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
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
            if (!digits.empty() && digits.size() <= 8 &&
                digits.find_first_not_of(allowed) == std::string_view::npos) {
                AppendUtf8(out, static_cast<std::uint32_t>(
                                    std::stoul(std::string(digits), nullptr, hex ? 16 : 10)));
                i += semicolon + 1;
                done = true;
            }
        }
        if (!done) out += c;
    }
    return out;
}

// A "filename" attribute (any case) of the start tag that ends where, after blanks, line breaks
// and an optional "<![CDATA[", the data begins.
std::optional<Found> XmlName(std::string_view before) {
    std::string_view text = TrimRight(before, " \t\r\n");
    if (EndsWithNoCase(text, "<![CDATA["))
        text = TrimRight(text.substr(0, text.size() - 9), " \t\r\n");
    if (text.size() < 2 || text.back() != '>' || text[text.size() - 2] == '/') return std::nullopt;
    // No '<' stands in an attribute value, so the last one begins the tag.
    const std::size_t open = text.rfind('<');
    if (open == std::string_view::npos || open + 1 >= text.size()) return std::nullopt;
    const std::string_view tag = text.substr(open, text.size() - 1 - open);  // without '>'
    if (tag.size() < 2 || tag[1] == '/' || tag[1] == '!' || tag[1] == '?' || IsSpace(tag[1]))
        return std::nullopt;
    std::optional<Found> found;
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
        const std::size_t close = tag.find(tag[i], i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        if (EqualsNoCase(attribute, "filename"))
            found = Found{open + nameBegin, XmlAttributeValue(tag.substr(i + 1, close - i - 1))};
        i = close + 1;
    }
    if (found && found->name.empty()) return std::nullopt;
    return found;
}

// Safe names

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

// Controls, and the characters that make a name look other than it is in a terminal: line and
// paragraph separators, bidirectional embeddings, overrides and isolates.
bool IsHidden(std::uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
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

std::string SenderName(std::string_view before) {
    std::optional<Found> best;
    for (std::optional<Found> found : {MimeName(before), JsonName(before), XmlName(before)})
        if (found && (!best || found->at > best->at)) best = std::move(found);
    return best ? std::move(best->name) : std::string();
}

std::string SafeFileName(std::string_view name) {
    const std::size_t delimiter = name.find_last_of("/\\");
    if (delimiter != std::string_view::npos) name = name.substr(delimiter + 1);
    std::string clean;
    for (std::size_t i = 0; i < name.size();) {
        const Utf8Char c = ReadUtf8(name, i);
        if (!c.valid || IsRefusedByWindows(c.value))
            clean += '_';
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
