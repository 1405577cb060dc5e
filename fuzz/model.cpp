#include "model.h"

#include "extract/locate.h"
#include "platform/stream.h"
#include "support/literal_decoder.h"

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
    TMemoryStream in, out;
    in.WriteBuffer(text.data(), text.size());
    in.SetPosition(0);
    reference::LiteralBase64DecodeStream(in, out);
    return Bytes(out.Memory(), out.Memory() + out.DataSize());
}

namespace {

// Index among the Base64 characters of `text` of the first character of the group that yields
// decoded byte `offset`. Groups yield one byte, plus one for each of their last two characters
// that is not "="; a short last group decodes as if completed with "=", a single character to
// nothing.
std::size_t GroupStart(const Bytes& text, std::size_t offset) {
    Bytes chars;
    for (const std::uint8_t b : text)
        if (IsBase64Char(b)) chars.push_back(b);
    std::size_t decoded = 0;
    for (std::size_t g = 0; g < chars.size(); g += 4) {
        const std::size_t k = std::min<std::size_t>(4, chars.size() - g);
        std::size_t yield = k == 1 ? 0 : 1;
        if (k >= 3 && chars[g + 2] != '=') ++yield;
        if (k == 4 && chars[g + 3] != '=') ++yield;
        if (offset < decoded + yield) return g;
        decoded += yield;
    }
    Fail("a document offset lies past the decoded bytes");
}

struct Candidate {
    Bytes document;
    std::size_t headerChar;
};

std::optional<Candidate> DocumentWithSkip(const Bytes& text, unsigned skip) {
    const Bytes shifted = DropBase64Chars(text.data(), text.size(), skip);
    const Bytes decoded = LiteralDecode(shifted);
    const DocumentLocation loc = LocateDocument(decoded.data(), decoded.size());
    if (!loc.Found()) return std::nullopt;
    const auto start = static_cast<std::size_t>(loc.DocumentStart);
    const auto length = static_cast<std::size_t>(loc.DocumentLength);
    Check(start + length <= decoded.size(), "LocateDocument points past the decoded bytes");
    return Candidate{Bytes(decoded.begin() + static_cast<std::ptrdiff_t>(start),
                           decoded.begin() + static_cast<std::ptrdiff_t>(start + length)),
                     skip + GroupStart(shifted, start)};
}

}  // namespace

std::optional<Bytes> ExpectedDocument(const Bytes& text) {
    if (auto given = DocumentWithSkip(text, 0)) return given->document;
    std::optional<Candidate> best;
    for (unsigned skip = 1; skip < 4; ++skip) {
        auto c = DocumentWithSkip(text, skip);
        if (c && (!best || c->headerChar < best->headerChar)) best = std::move(c);
    }
    if (!best) return std::nullopt;
    return best->document;
}

}  // namespace b64pdf::fuzz
