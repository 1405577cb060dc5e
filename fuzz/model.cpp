#include "model.h"

#include <algorithm>
#include <optional>

#include "extract/pass/sizes.h"
#include "support/literal_decoder.h"
#include "support/locate.h"
#include "support/scripted_stream.h"

namespace b64pdf::fuzz {

bool IsBase64Char(std::uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '+' ||
           b == '/' || b == '=';
}

Bytes DropBase64Chars(const std::uint8_t* text, std::size_t size, unsigned skip) {
    Bytes rest;
    for (std::size_t i = 0; i < size; ++i) {
        if (skip > 0 && IsBase64Char(text[i])) {
            --skip;
            continue;
        }
        rest.push_back(text[i]);
    }
    return rest;
}

Bytes LiteralDecode(const Bytes& text) {
    test::ScriptedStream in(text), out;
    reference::LiteralBase64DecodeStream(in, out);
    return out.Content();
}

namespace {

// The Base64 characters of `text` in groups of four, each decoded by itself: "=" counts 64 in the
// arithmetic, and each "=" in the third or fourth place takes the last byte off the group's three.
// A short last group decodes as if completed with "=", a single character to nothing.
Bytes PlainDecode(const Bytes& text) {
    Bytes chars;
    for (const std::uint8_t b : text)
        if (IsBase64Char(b)) chars.push_back(b);
    if (chars.size() % 4 == 1) chars.pop_back();
    while (chars.size() % 4 != 0) chars.push_back('=');
    const auto value = [](std::uint8_t c) -> std::uint32_t {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        return c == '+' ? 62 : c == '/' ? 63 : 64;
    };
    Bytes out;
    for (std::size_t g = 0; g < chars.size(); g += 4) {
        const std::uint32_t v0 = value(chars[g]), v1 = value(chars[g + 1]),
                            v2 = value(chars[g + 2]), v3 = value(chars[g + 3]);
        const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(v0 << 2 | v1 >> 4),
                                       static_cast<std::uint8_t>(v1 << 4 | v2 >> 2),
                                       static_cast<std::uint8_t>(v2 << 6 | v3)};
        const std::size_t count = 1 + (chars[g + 2] != '=') + (chars[g + 3] != '=');
        out.insert(out.end(), bytes, bytes + count);
    }
    return out;
}

// The documents of decoded bytes: the first by LocateDocument, then the first of what follows.
// `end`, when given, is set past the last one.
std::vector<Bytes> DocumentsIn(const Bytes& decoded, bool all, std::size_t* end = nullptr) {
    std::vector<Bytes> found;
    std::size_t from = 0;
    while (from <= decoded.size()) {
        const DocumentLocation loc = LocateDocument(decoded.data() + from, decoded.size() - from);
        if (!loc.Found()) break;
        const auto start = from + static_cast<std::size_t>(loc.DocumentStart);
        const auto length = static_cast<std::size_t>(loc.DocumentLength);
        Check(start + length <= decoded.size(), "LocateDocument points past the decoded bytes");
        found.emplace_back(decoded.begin() + static_cast<std::ptrdiff_t>(start),
                           decoded.begin() + static_cast<std::ptrdiff_t>(start + length));
        if (end) *end = start + length;
        if (!all) break;
        from = start + length;
    }
    return found;
}

// Whether a byte may stand in the run of text that makes decoded bytes a layer: a character of
// either alphabet, "=", a separator, or a byte of an escape.
bool MayStandInRun(std::uint8_t b) {
    return IsBase64Char(b) || b == '-' || b == '_' || b == '\r' || b == '\n' || b == ' ' ||
           b == '\t' || b == 0 || b == '\\' || b == '&' || b == '#' || b == ';';
}

// The text that decoded bytes carry, each text byte with the decoded offset just past it.
struct LaneText {
    Bytes text;
    std::vector<std::uint64_t> ends;
};

// The text of a DER structure, read over all its bytes at once: the contents of its OCTET
// STRINGs, the pieces of a constructed one joined, a 0x01 around each string that stands alone;
// where the structure breaks, a 0x01 and the rest as it is; where the bytes end, what came so far.
class StructureText {
  public:
    explicit StructureText(const Bytes& bytes) : bytes_(bytes) {}

    LaneText Read() {
        try {
            // A SEQUENCE whose length takes more than one byte, or indefinite.
            if (bytes_.empty() || bytes_[0] != 0x30) return Plain(0);
            at_ = 1;
            const std::uint8_t first = Next();
            if (first < 0x80 || first > 0x84) return Plain(0);
            std::optional<std::uint64_t> end;
            if (first != 0x80) end = at_ + Length(first);
            Elements(end, false, 1);
            Rest(at_);
        } catch (const Broken& broken) {
            Put(kBreak, 0);
            Rest(broken.from);
        } catch (const Ended&) {
        }
        return out_;
    }

  private:
    static constexpr std::uint8_t kBreak = 0x01;
    static constexpr int kMostFrames = 24;
    struct Ended {};
    struct Broken {
        std::size_t from;  // where the bytes that pass unchanged begin
    };

    std::uint8_t Next() {
        if (at_ == bytes_.size()) throw Ended{};
        return bytes_[at_++];
    }
    void Put(std::uint8_t b, std::uint64_t end) {
        out_.text.push_back(b);
        out_.ends.push_back(end);
    }
    void Rest(std::size_t from) {
        for (std::size_t i = from; i < bytes_.size(); ++i) Put(bytes_[i], i + 1);
    }
    LaneText Plain(std::size_t from) {
        Rest(from);
        return out_;
    }
    // The long form's length bytes that `first` announces.
    std::uint64_t Length(std::uint8_t first) {
        std::uint64_t length = 0;
        for (int k = 0; k < (first & 0x7F); ++k) length = length << 8 | Next();
        return length;
    }

    // The elements inside a constructed one that ends at `end` (none: at its end-of-contents),
    // `depth` frames open; `pieces`: it is a constructed OCTET STRING.
    void Elements(std::optional<std::uint64_t> end, bool pieces, int depth) {
        while (!end || at_ < *end) {
            const std::uint8_t tag = Next();
            if ((tag & 0x1F) == 0x1F)
                while ((Next() & 0x80) != 0) {
                }
            const std::uint8_t first = Next();
            if (tag == 0) {
                if (first != 0 || end) throw Broken{at_ - 1};
                return;
            }
            const bool constructed = (tag & 0x20) != 0;
            std::optional<std::uint64_t> length;
            if (first == 0x80 && !constructed) throw Broken{at_ - 1};
            if (first > 0x88) throw Broken{at_ - 1};
            if (first < 0x80) length = first;
            if (first > 0x80) length = Length(first);
            // No definite element reaches past the end of a definite one that holds it.
            if (end && length && (at_ > *end || *length > *end - at_)) throw Broken{at_};
            if (constructed) {
                if (depth == kMostFrames) throw Broken{at_};
                const bool joined = tag == 0x24;
                const bool apart = joined && !pieces;
                if (apart) Put(kBreak, 0);
                Elements(length ? std::optional<std::uint64_t>(at_ + *length) : std::nullopt,
                         joined, depth + 1);
                if (apart) Put(kBreak, 0);
                continue;
            }
            const bool text = tag == 0x04;
            const bool apart = text && !pieces;
            if (apart) Put(kBreak, 0);
            for (std::uint64_t k = 0; k < *length; ++k) {
                const std::uint8_t b = Next();
                if (text) Put(b, at_);
            }
            if (apart) Put(kBreak, 0);
        }
    }

    const Bytes& bytes_;
    std::size_t at_ = 0;
    LaneText out_;
};

std::vector<Bytes> DocumentsOfLayer(const Bytes& text, int depth);

// The documents of one text, `depth` layers below the source, in the grouping whose mark comes
// first: a grouping that drops s characters has its mark at bit 6 s + 8 m, where m is the
// decoded offset just past the first run of text among its bytes before its first header, or
// else that header's offset. A grouping marked by a run holds a layer: the text from kLayerBack
// before the run's end to its header, whose documents come before its own.
// `open`: the text may go on in the other alphabet, and its last document, unless a header
// follows it, is not whole. `layers`: false for the source read as one text, where no grouping
// holds a layer.
std::vector<Bytes> DocumentsOfText(const Bytes& text, int depth, bool open = false,
                                   bool layers = true) {
    constexpr std::size_t kRun = 64;
    Bytes best;
    std::optional<Bytes> bestLayer;
    std::size_t bestBit = SIZE_MAX;
    for (unsigned skip = 0; skip < 4; ++skip) {
        Bytes decoded = PlainDecode(DropBase64Chars(text.data(), text.size(), skip));
        const DocumentLocation loc = LocateDocument(decoded.data(), decoded.size());
        std::optional<std::size_t> bit;
        if (loc.HeaderIndex != 0)
            bit = 6 * skip + 8 * static_cast<std::size_t>(loc.HeaderIndex - 1);
        std::optional<Bytes> layer;
        if (layers && depth < kMaxLayers) {
            const std::size_t header = loc.HeaderIndex != 0
                                           ? static_cast<std::size_t>(loc.HeaderIndex - 1)
                                           : decoded.size();
            const LaneText lane =
                StructureText(
                    Bytes(decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(header)))
                    .Read();
            std::size_t run = 0;
            for (std::size_t i = 0; i < lane.text.size(); ++i) {
                run = MayStandInRun(lane.text[i]) ? run + 1 : 0;
                if (run < kRun) continue;
                bit = 6 * skip + 8 * static_cast<std::size_t>(lane.ends[i]);
                const std::size_t from = i + 1 > kLayerBack ? i + 1 - kLayerBack : 0;
                layer.emplace(lane.text.begin() + static_cast<std::ptrdiff_t>(from),
                              lane.text.end());
                break;
            }
        }
        if (bit && *bit < bestBit)
            best = std::move(decoded), bestLayer = std::move(layer), bestBit = *bit;
    }
    std::vector<Bytes> found;
    if (bestLayer) found = DocumentsOfLayer(*bestLayer, depth + 1);
    std::size_t end = 0;
    std::vector<Bytes> own = DocumentsIn(best, true, &end);
    const Bytes mark{'%', 'P', 'D', 'F', '-'};
    if (open && !own.empty() &&
        std::search(best.begin() + static_cast<std::ptrdiff_t>(end), best.end(), mark.begin(),
                    mark.end()) == best.end())
        own.pop_back();
    found.insert(found.end(), own.begin(), own.end());
    return found;
}

bool IsSeparator(std::uint32_t c) {
    return c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == 0;
}

int HexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The escape at text[i] ("\" or "&"): what it stands for (-1 for no character: it ends the
// stretch) and how many bytes it takes; `length` 0 when it is no escape at all.
int Unescape(const Bytes& text, std::size_t i, std::size_t& length) {
    const auto at = [&](std::size_t k) { return i + k < text.size() ? text[i + k] : -1; };
    length = 0;
    if (text[i] == '\\') {
        if (i + 1 >= text.size()) return -1;
        length = 2;
        switch (at(1)) {
            case '/':
                return '/';
            case 'r':
                return '\r';
            case 'n':
                return '\n';
            case 't':
                return '\t';
            case 'u': {
                // Cut off by the end of the text: no escape.
                if (i + 6 > text.size()) return length = 1, -1;
                int c = 0;
                for (std::size_t k = 2; k < 6; ++k) {
                    const int d = at(k) < 0 ? -1 : HexDigit(static_cast<std::uint8_t>(at(k)));
                    if (d < 0) return -1;
                    c = c * 16 + d;
                }
                length = 6;
                return c < 0x80 ? c : -1;
            }
            default:
                return -1;
        }
    }
    // "&#" digits ";" or "&#x" hex digits ";", at most ten bytes in all.
    if (at(1) != '#') return -1;
    const bool hex = at(2) == 'x' || at(2) == 'X';
    std::size_t k = hex ? 3 : 2;
    long c = 0;
    for (; k < 10 && at(k) >= 0 && at(k) != ';'; ++k) {
        const int d = HexDigit(static_cast<std::uint8_t>(at(k)));
        if (d < 0 || (!hex && d > 9)) return -1;
        c = c * (hex ? 16 : 10) + d;
    }
    if (k == 10 || at(k) != ';' || k == (hex ? 3u : 2u)) return -1;
    length = k + 1;
    return c < 0x80 ? static_cast<int>(c) : -1;
}

bool IsLetterOrDigit(int c) {
    return c >= 0 && IsBase64Char(static_cast<std::uint8_t>(c)) && c != '+' && c != '/' && c != '=';
}

// One stretch's Base64 characters, and whether it ends at a joint: a run of "-" and "_" in the
// text (no escape) with a letter or digit directly on each side.
struct Stretch {
    Bytes chars;
    bool joint = false;
};

// The stretches of `text`, escapes read.
std::vector<Stretch> Stretches(const Bytes& text) {
    std::vector<Stretch> all(1);
    bool afterPad = false;
    const auto end = [&] {
        if (!all.back().chars.empty()) all.emplace_back();
        afterPad = false;
    };
    for (std::size_t i = 0; i < text.size();) {
        int c = text[i];
        std::size_t length = 1;
        if (c == '-' || c == '_') {
            std::size_t k = i;
            while (k < text.size() && (text[k] == '-' || text[k] == '_')) ++k;
            const bool joint = i > 0 && IsLetterOrDigit(text[i - 1]) && k < text.size() &&
                               IsLetterOrDigit(text[k]);
            if (joint && !all.back().chars.empty()) all.back().joint = true;
            end();
            i = k;
            continue;
        }
        if (c == '\\' || c == '&') {
            c = Unescape(text, i, length);
            if (length == 0) length = 1;
        }
        i += length;
        if (c >= 0 && IsSeparator(static_cast<std::uint32_t>(c))) continue;
        if (c < 0 || !IsBase64Char(static_cast<std::uint8_t>(c))) {
            end();
            continue;
        }
        if (c != '=' && afterPad) end();
        if (c == '=') afterPad = true;
        all.back().chars.push_back(static_cast<std::uint8_t>(c));
    }
    return all;
}

// UTF-16 text, told by its mark or by a NUL in every other one of its first 512 bytes, as one
// byte a character; any other text as it is.
Bytes AsText(const Bytes& text) {
    const std::size_t n = std::min<std::size_t>(text.size(), 512);
    std::size_t bom = 0;
    int high = -1;
    if (n >= 2 && text[0] == 0xFF && text[1] == 0xFE) bom = 2, high = 1;
    if (n >= 2 && text[0] == 0xFE && text[1] == 0xFF) bom = 2, high = 0;
    if (high < 0 && n >= 16) {
        std::size_t zeroEven = 0, zeroOdd = 0;
        for (std::size_t i = 0; i + 1 < n; i += 2)
            zeroEven += text[i] == 0, zeroOdd += text[i + 1] == 0;
        const std::size_t units = n / 2;
        if (zeroOdd * 10 >= units * 9 && zeroEven * 10 <= units) high = 1;
        if (zeroEven * 10 >= units * 9 && zeroOdd * 10 <= units) high = 0;
    }
    if (high < 0) return text;
    Bytes chars;
    for (std::size_t i = bom; i + 1 < text.size(); i += 2) {
        const std::uint8_t h = text[i + static_cast<std::size_t>(high)];
        const std::uint8_t l = text[i + 1 - static_cast<std::size_t>(high)];
        chars.push_back(h == 0 && l < 0x80 ? l : 0x80);
    }
    return chars;
}

Bytes UrlSafe(Bytes text) {
    for (auto& b : text) {
        if (b == '-')
            b = '+';
        else if (b == '+')
            b = '-';
        else if (b == '_')
            b = '/';
        else if (b == '/')
            b = '_';
    }
    return text;
}

// A layer's text in the standard alphabet. URL-safe text is told by a "-" or "_" right after a
// letter or digit; from there on, until a byte that no Base64 text holds, each "-" and "_" is the
// "+" and "/" it stands for, and a "+" or "/" is no character at all. A "+" or "/" first makes the
// run of text standard: there "-" and "_" stay what they are, as they do after a separator.
Bytes LayerStandard(Bytes text) {
    enum { Undecided, Standard, Safe } run = Undecided;
    bool afterCharacter = false;
    for (auto& b : text) {
        const bool dash = b == '-' || b == '_';
        const bool plusSlash = b == '+' || b == '/';
        if (dash && (run == Safe || (run == Undecided && afterCharacter))) {
            b = b == '-' ? '+' : '/';
            run = Safe;
            afterCharacter = true;
        } else if (plusSlash && run == Safe) {
            b = 0x01;
            run = Undecided;
            afterCharacter = false;
        } else if (plusSlash) {
            run = Standard;
            afterCharacter = true;
        } else if (IsBase64Char(b) && b != '=') {
            afterCharacter = true;
        } else {
            afterCharacter = false;
            if (!dash && b != '=' && !IsSeparator(b)) run = Undecided;
        }
    }
    return text;
}

// The documents of the stretches of `text`, `depth` layers below the source, in order.
std::vector<Bytes> DocumentsOfStretches(const Bytes& text, int depth) {
    std::vector<Bytes> found;
    for (const Stretch& stretch : Stretches(text)) {
        // A stretch that ends at a joint and holds neither "+" nor "/" may go on as Base64
        // of the other alphabet.
        const bool bothAlphabets =
            std::find_if(stretch.chars.begin(), stretch.chars.end(), [](std::uint8_t b) {
                return b == '+' || b == '/';
            }) != stretch.chars.end();
        auto docs = DocumentsOfText(stretch.chars, depth, stretch.joint && !bothAlphabets);
        found.insert(found.end(), docs.begin(), docs.end());
    }
    return found;
}

// A layer is read in its stretches only, with URL-safe text read where it stands.
std::vector<Bytes> DocumentsOfLayer(const Bytes& text, int depth) {
    return DocumentsOfStretches(LayerStandard(text), depth);
}

// Every document of the source, in order.
std::vector<Bytes> AllDocuments(const Bytes& source) {
    const Bytes text = AsText(source);
    // A text without "-" and "_" is not read in the URL-safe alphabet.
    std::vector<Bytes> texts{text};
    if (std::find(text.begin(), text.end(), '-') != text.end() ||
        std::find(text.begin(), text.end(), '_') != text.end())
        texts.push_back(UrlSafe(text));
    for (const Bytes& t : texts) {
        auto found = DocumentsOfStretches(t, 0);
        if (!found.empty()) return found;
    }
    for (const Bytes& t : texts) {
        auto found = DocumentsOfText(t, 0, false, false);
        if (!found.empty()) return found;
    }
    return {};
}

}  // namespace

std::vector<Bytes> ExpectedDocuments(const Bytes& source, bool all) {
    std::vector<Bytes> found = AllDocuments(source);
    if (!all && found.size() > 1) found.resize(1);
    return found;
}

}  // namespace b64pdf::fuzz
