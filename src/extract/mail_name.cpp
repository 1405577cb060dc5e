#include "extract/mail_name.h"

#include <algorithm>
#include <map>
#include <vector>

#include "extract/encoded_words.h"
#include "extract/name_text.h"

namespace b64pdf::names {

namespace {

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

}  // namespace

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

}  // namespace b64pdf::names
