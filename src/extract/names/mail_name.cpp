#include "extract/names/mail_name.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "extract/names/encoded_words.h"
#include "extract/names/name_text.h"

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

// The length of the field name that begins `line` when it is a header line ("Name:"); 0 if not.
std::size_t FieldNameLength(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] > ' ' && line[i] < 0x7F && line[i] != ':') ++i;
    const std::size_t length = i;
    while (i < line.size() && IsBlank(line[i])) ++i;
    return length > 0 && i < line.size() && line[i] == ':' ? length : 0;
}

// The headers that can name a part.
enum class Naming { kNone, kType, kDisposition, kLocation };

Naming NamingField(std::string_view line) {
    const std::string_view field = line.substr(0, FieldNameLength(line));
    if (EqualsNoCase(field, "content-disposition")) return Naming::kDisposition;
    if (EqualsNoCase(field, "content-type")) return Naming::kType;
    if (EqualsNoCase(field, "content-location")) return Naming::kLocation;
    return Naming::kNone;
}

bool IsSchemeChar(char c) {
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// "https:" or "file:" before a URL's path; a single letter is a Windows drive instead.
bool HasScheme(std::string_view url, std::size_t colon) {
    if (colon == std::string_view::npos || colon < 2) return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (!IsSchemeChar(url[i])) return false;
    return true;
}

// The file that a Content-Location URL or path names: its last path segment, percent-decoded,
// when that looks like a file name. A URL without a path of its own ("cid:", "https://host")
// names none. Folding put blanks into the value that the URL does not hold; a long one may come
// in encoded words (Python's email package writes them so).
std::string LocationFileName(std::string_view value) {
    std::string url;
    for (const char c : DecodeEncodedWords(value))
        if (!IsSpace(c) && c != '"') url += c;
    std::string_view path = std::string_view(url).substr(0, url.find_first_of("?#"));
    const std::size_t colon = path.find(':');
    if (HasScheme(path, colon)) {
        path.remove_prefix(colon + 1);
        if (path.substr(0, 2) != "//") return std::string();
        const std::size_t slash = path.find('/', 2);
        if (slash == std::string_view::npos) return std::string();
        path.remove_prefix(slash);
    }
    const std::size_t last = path.find_last_of("/\\");
    std::string name =
        HexDecoded(last == std::string_view::npos ? path : path.substr(last + 1), '%');
    return LooksLikeFileName(name) ? name : std::string();
}

// A header line longer than this names nothing: no sender writes a name so long, and the lines
// of a long signature are not kept.
constexpr std::size_t kLongestHeader = 64 << 10;

bool MayBeContentHeader(char first) {
    return first == 'c' || first == 'C';
}

}  // namespace

void MailNames::Read(std::string_view text) {
    // The next LF, found once for all the lines before it (a CR alone ends a line too).
    std::size_t lf = text.find('\n');
    std::size_t i = 0;
    while (i < text.size()) {
        if (std::exchange(afterCr_, false) && text[i] == '\n') {
            lineAt_ = position_ + ++i;
            continue;
        }
        if (lf < i) lf = text.find('\n', i);
        const std::size_t lineEnd = std::min(lf, text.size());
        const std::size_t end = std::min(text.substr(0, lineEnd).find('\r', i), lineEnd);
        Take(text.substr(i, end - i));
        if (end == text.size()) break;
        afterCr_ = text[end] == '\r';
        i = end + 1;
        EndLine();
        lineAt_ = position_ + i;
    }
    position_ += text.size();
}

void MailNames::Take(std::string_view piece) {
    if (piece.empty()) return;
    if (lineBlank_ && piece.find_first_not_of(" \t") != std::string_view::npos) lineBlank_ = false;
    if (line_.empty() && !lineLong_)
        lineWhole_ = MayBeContentHeader(piece[0]) || (IsBlank(piece[0]) && !header_.empty());
    if (!lineWhole_) {
        // Enough to tell a boundary.
        line_.append(piece.substr(0, 2 - std::min<std::size_t>(line_.size(), 2)));
        return;
    }
    if (lineLong_ || line_.size() + piece.size() > kLongestHeader) {
        if (line_.empty()) line_.append(piece.substr(0, 2));
        lineLong_ = true;
        return;
    }
    line_.append(piece);
}

void MailNames::EndLine() {
    const std::string line = std::exchange(line_, std::string());
    const bool whole = lineWhole_ && !std::exchange(lineLong_, false);
    const bool blank = std::exchange(lineBlank_, true);
    lineWhole_ = false;
    if (blank) {
        if (!block_.any) return;
        Unfolded(block_);
        header_.clear();
        ended_ = std::exchange(block_, Block());
        return;
    }
    if (line.substr(0, 2) == "--") {
        header_.clear();
        block_ = Block();
        ended_ = Block();
        return;
    }
    block_.any = true;
    if (IsBlank(line[0])) {
        // A continuation line: of the header being unfolded, or of one that names nothing (or
        // began before the text read).
        if (!whole || header_.size() + line.size() > kLongestHeader)
            header_.clear();
        else
            header_ += line;
        return;
    }
    Unfolded(block_);
    header_.clear();
    if (!whole || NamingField(line) == Naming::kNone) return;
    header_ = line;
    headerAt_ = lineAt_;
}

void MailNames::Unfolded(Block& block) const {
    if (header_.empty()) return;
    const std::string_view value = std::string_view(header_).substr(header_.find(':') + 1);
    const Naming naming = NamingField(header_);
    std::string name;
    if (naming == Naming::kLocation)
        name = LocationFileName(value);
    else
        name =
            ParameterValue(Parameters(value), naming == Naming::kDisposition ? "filename" : "name");
    if (name.empty()) return;
    std::optional<Found>& slot = naming == Naming::kDisposition ? block.fromDisposition
                                 : naming == Naming::kType      ? block.fromType
                                                                : block.fromLocation;
    slot = Found{headerAt_, std::move(name)};
}

std::optional<Found> MailNames::Name() const {
    // Data after text on its line, or at the text's start.
    if (!lineBlank_) return std::nullopt;
    Block block = block_;
    Unfolded(block);
    return block.any ? block.Name() : ended_.Name();
}

std::optional<Found> MimeName(std::string_view before) {
    MailNames mail;
    mail.Read(before);
    return mail.Name();
}

}  // namespace b64pdf::names
