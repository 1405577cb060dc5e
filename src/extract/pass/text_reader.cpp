#include "extract/pass/text_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "EncdDecd/decoder.h"
#include "EncdDecd/group.h"

namespace b64pdf {

namespace {

// The longest escape read: "&#x" with six hexadecimal digits and ";".
constexpr std::size_t kLongestEscape = 10;
static_assert(kLongestEscape < sizeof(TextReader::State::pending));

enum class Kind { NeedMore, Char, Separator, Breaker };

struct Escape {
    Kind kind;
    std::size_t length;  // bytes of the source it takes
    std::uint8_t c = 0;  // for Kind::Char and Kind::Separator
};

bool IsSeparator(std::uint32_t c) {
    return c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == 0;
}

// What a character that an escape stands for does to the text.
Escape Classify(std::uint32_t c, std::size_t length) {
    if (c < 0x80 && base64::kValue[c] != base64::kForeign)
        return {Kind::Char, length, static_cast<std::uint8_t>(c)};
    if (IsSeparator(c)) return {Kind::Separator, length, static_cast<std::uint8_t>(c)};
    return {Kind::Breaker, length};
}

int Digit(std::uint8_t c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hex) return -1;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A JSON string escape at p[0] == '\\'.
Escape JsonEscape(const std::uint8_t* p, std::size_t n) {
    if (n < 2) return {Kind::NeedMore, 0};
    switch (p[1]) {
        case '/':
            return {Kind::Char, 2, '/'};
        case 'r':
            return {Kind::Separator, 2, '\r'};
        case 'n':
            return {Kind::Separator, 2, '\n'};
        case 't':
            return {Kind::Separator, 2, '\t'};
        case 'u': {
            if (n < 6) return {Kind::NeedMore, 0};
            std::uint32_t c = 0;
            for (std::size_t i = 2; i < 6; ++i) {
                const int d = Digit(p[i], true);
                if (d < 0) return {Kind::Breaker, 2};
                c = c << 4 | static_cast<std::uint32_t>(d);
            }
            return Classify(c, 6);
        }
        default:
            // "\\", "\"" and the rest: the escaped character is no Base64 text.
            return {Kind::Breaker, 2};
    }
}

// An XML or HTML character reference at p[0] == '&': "&#" decimal ";" or "&#x" hexadecimal ";".
Escape CharacterReference(const std::uint8_t* p, std::size_t n) {
    if (n < 2) return {Kind::NeedMore, 0};
    if (p[1] != '#') return {Kind::Breaker, 1};
    if (n < 3) return {Kind::NeedMore, 0};
    const bool hex = p[2] == 'x' || p[2] == 'X';
    const std::size_t first = hex ? 3 : 2;
    std::uint32_t c = 0;
    for (std::size_t i = first; i < kLongestEscape; ++i) {
        if (i == n) return {Kind::NeedMore, 0};
        if (p[i] == ';') return i == first ? Escape{Kind::Breaker, 1} : Classify(c, i + 1);
        const int d = Digit(p[i], hex);
        if (d < 0) return {Kind::Breaker, 1};
        c = c * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    }
    return {Kind::Breaker, 1};
}

Escape ReadEscape(const std::uint8_t* p, std::size_t n) {
    return p[0] == '\\' ? JsonEscape(p, n) : CharacterReference(p, n);
}

// Each byte value once, so that an escaped character can be handed on as text.
constexpr std::array<std::uint8_t, 128> MakeIdentity() {
    std::array<std::uint8_t, 128> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(i);
    return t;
}
constexpr std::array<std::uint8_t, 128> kIdentity = MakeIdentity();

bool IsAlphabet(std::uint8_t c) {
    return base64::kValue[c] < 64;
}

// The characters that both alphabets share but "=".
bool IsLetterOrDigit(std::uint8_t c) {
    return base64::kValue[c] < 62;
}

bool IsJoiner(std::uint8_t c) {
    return c == '-' || c == '_';
}

// A breaker such as "\-" takes a "-" or "_" with it, which the scan then does not meet.
void NoteJoiners(const std::uint8_t* escape, const Escape& e, TextReader::State& state) {
    for (std::size_t k = 1; k < e.length; ++k)
        if (IsJoiner(escape[k])) state.joiners = true;
}

}  // namespace

// The vector finder pays for itself over long runs of text; in text full of other bytes (JSON
// records, prose) the next special byte is near, and a look at the next few bytes is cheaper.
std::size_t FindSpecial(base64::SpecialFinder vector, const std::uint8_t* text, std::size_t n) {
    constexpr std::size_t kNear = 16;
    const std::size_t near = n < kNear ? n : kNear;
    for (std::size_t k = 0; k < near; ++k)
        if (!base64::kPlain[text[k]]) return k;
    return near == n ? n : near + vector(text + near, n - near);
}

bool TextReader::Char(std::uint8_t c, std::int64_t raw, TextSink& sink) {
    if (c == base64::kPad) {
        state_.afterPad = true;
    } else if (state_.afterPad) {
        state_.afterPad = false;
        if (!sink.Break(raw)) return false;
    }
    return sink.Text(&kIdentity[c], 1, raw);
}

bool TextReader::Run(const std::uint8_t* text, std::size_t n, std::int64_t raw, TextSink& sink) {
    const bool more = Scan(text, n, raw, sink);
    if (n > 0) state_.last = text[n - 1];
    return more;
}

// The run of "-" and "_" that the last chunk ended in goes on over the first bytes of text[0..n):
// ends it where another byte follows, and returns how many bytes of the text it took.
std::size_t TextReader::EndRun(const std::uint8_t* text, std::size_t n, bool& stop,
                               TextSink& sink) {
    std::size_t k = 0;
    while (k < n && IsJoiner(text[k])) ++k;
    if (k == n) return k;
    const std::int64_t at = state_.run;
    state_.run = -1;
    state_.last = '-';
    stop = !(IsLetterOrDigit(text[k]) ? sink.Joint(at) : sink.Break(at));
    return k;
}

bool TextReader::Scan(const std::uint8_t* text, std::size_t n, std::int64_t raw, TextSink& sink) {
    const base64::SpecialFinder findSpecial = base64::ActiveKernel().findSpecial;
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i + FindSpecial(findSpecial, text + i, n - i);
        if (j > i && state_.afterPad) {
            // Only separators may stand between padding and the end of an encoding.
            std::size_t a = i;
            while (a < j && !IsAlphabet(text[a])) ++a;
            if (a < j) {
                state_.afterPad = false;
                if (!sink.Break(raw + static_cast<std::int64_t>(a))) return false;
            }
            i = a;
        }
        if (j > i && !sink.Text(text + i, j - i, raw + static_cast<std::int64_t>(i))) return false;
        if (j == n) return true;
        const std::uint8_t c = text[j];
        const std::int64_t at = raw + static_cast<std::int64_t>(j);
        if (c == base64::kPad) {
            // A run of padding goes on as one piece: each "=" after the first only keeps it open.
            std::size_t k = j + 1;
            while (k < n && text[k] == base64::kPad) ++k;
            state_.afterPad = true;
            if (!sink.Text(text + j, k - j, at)) return false;
            i = k;
            continue;
        }
        if (IsJoiner(c)) {
            state_.joiners = true;
            std::size_t k = j + 1;
            while (k < n && IsJoiner(text[k])) ++k;
            const bool afterLetter = IsLetterOrDigit(j > 0 ? text[j - 1] : state_.last);
            if (afterLetter && k == n) {
                // What follows the run decides, in the next chunk.
                state_.run = at;
                return true;
            }
            const bool joint = afterLetter && IsLetterOrDigit(text[k]);
            if (!(joint ? sink.Joint(at) : sink.Break(at))) return false;
            i = k;
            continue;
        }
        if (c != '\\' && c != '&') {
            if (!sink.Break(at)) return false;
            i = j + 1;
            continue;
        }
        const Escape e = ReadEscape(text + j, n - j);
        NoteJoiners(text + j, e, state_);
        if (e.kind == Kind::NeedMore) {
            state_.pendingSize = static_cast<std::uint8_t>(n - j);
            std::memcpy(state_.pending, text + j, n - j);
            state_.pendingRaw = at;
            return true;
        }
        i = j + e.length;
        if (e.kind == Kind::Char && !Char(e.c, at, sink)) return false;
        if (e.kind == Kind::Breaker && !sink.Break(at)) return false;
    }
    return true;
}

bool TextReader::Read(const std::uint8_t* text, std::size_t n, std::int64_t raw, TextSink& sink) {
    if (state_.run >= 0) {
        bool stop = false;
        const std::size_t k = EndRun(text, n, stop, sink);
        if (stop) return false;
        text += k;
        n -= k;
        raw += static_cast<std::int64_t>(k);
    }
    if (state_.pendingSize > 0) {
        // Complete the escape that the last chunk cut off from the first bytes of this one.
        std::uint8_t joined[2 * kLongestEscape];
        const std::size_t had = state_.pendingSize;
        const std::size_t take = std::min(n, kLongestEscape);
        std::memcpy(joined, state_.pending, had);
        std::memcpy(joined + had, text, take);
        const Escape e = ReadEscape(joined, had + take);
        NoteJoiners(joined, e, state_);
        if (e.kind == Kind::NeedMore) {
            // Still short: the chunk is tiny, so the whole of it joins the pending bytes.
            std::memcpy(state_.pending + had, text, n);
            state_.pendingSize = static_cast<std::uint8_t>(had + n);
            return true;
        }
        state_.pendingSize = 0;
        const std::int64_t at = state_.pendingRaw;
        if (e.kind == Kind::Char && !Char(e.c, at, sink)) return false;
        if (e.kind == Kind::Breaker && !sink.Break(at)) return false;
        // The escape may end inside the pending bytes (a breaker of one byte): read the rest on.
        if (e.length < had) {
            TextReader rest(state_);
            rest.state_.last = joined[e.length - 1];
            std::uint8_t tail[kLongestEscape];
            const std::size_t left = had - e.length;
            std::memcpy(tail, joined + e.length, left);
            if (!rest.Run(tail, left, at + static_cast<std::int64_t>(e.length), sink)) return false;
            state_ = rest.state_;
            if (!Settled()) return Read(text, n, raw, sink);
            return Run(text, n, raw, sink);
        }
        const std::size_t used = e.length - had;
        state_.last = joined[e.length - 1];
        return Run(text + used, n - used, raw + static_cast<std::int64_t>(used), sink);
    }
    return Run(text, n, raw, sink);
}

bool TextReader::ReadPlain(const std::uint8_t* text, std::size_t n, std::int64_t raw,
                           TextSink& sink, const PlainText& plain) {
    if (plain.lead > 0) {
        if (!Read(text, plain.lead, raw, sink)) return false;
        text += plain.lead;
        n -= plain.lead;
        raw += static_cast<std::int64_t>(plain.lead);
    }
    if (!Settled() || state_.afterPad || plain.size.used == 0) return Read(text, n, raw, sink);
    state_.last = text[plain.size.used - 1];
    if (plain.size.count > 0 && !sink.Text(plain.text, plain.size.count, raw)) return false;
    // An escape that the chunk cuts off waits for the next.
    const std::size_t used = plain.size.used;
    return used == n || Read(text + used, n - used, raw + static_cast<std::int64_t>(used), sink);
}

bool TextReader::Finish(std::int64_t raw, TextSink& sink) {
    if (state_.run >= 0) {
        const std::int64_t at = state_.run;
        state_.run = -1;
        return sink.Break(at);
    }
    if (state_.pendingSize == 0) return true;
    // An escape cut off by the end of the source is no escape: its first byte ends the stretch,
    // and what follows it is read as text.
    std::uint8_t rest[kLongestEscape];
    const std::size_t left = state_.pendingSize - 1u;
    const std::int64_t at = state_.pendingRaw;
    std::memcpy(rest, state_.pending + 1, left);
    state_.pendingSize = 0;
    state_.last = state_.pending[0];
    if (!sink.Break(at)) return false;
    if (!Run(rest, left, at + 1, sink)) return false;
    return Finish(raw, sink);
}

namespace {

// The line breaks that encoders write as escapes, and the separators they stand for.
struct LineBreak {
    std::string_view escape, stands;
};
constexpr LineBreak kLineBreaks[] = {
    {"\\r\\n", "\r\n"}, {"\\n", "\n"}, {"&#13;&#10;", "\r\n"}, {"&#10;", "\n"}};

// The line break whose escape p[0..n) begins with, or none.
const LineBreak* LineBreakAt(const std::uint8_t* p, std::size_t n) {
    const std::string_view at(reinterpret_cast<const char*>(p), n);
    for (const LineBreak& b : kLineBreaks)
        if (at.starts_with(b.escape)) return &b;
    return nullptr;
}

}  // namespace

std::optional<Unescaped> Unescape(const std::uint8_t* text, std::size_t n, std::uint8_t* to) {
    // Sixteen bytes at a time, up to the start of an escape (vectors of the compiler's, which each
    // system's build does with its own instructions): the bytes are copied whole, and the copy
    // goes on from the escape's place.
    using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
    using Words2 = std::uint64_t __attribute__((vector_size(16)));
    static_assert(std::endian::native == std::endian::little);
    std::size_t out = 0;
    for (std::size_t i = 0; i < n;) {
        if (n - i >= 16) {
            Bytes16 v;
            std::memcpy(&v, text + i, 16);
            const auto starts = reinterpret_cast<Words2>((v == '\\') | (v == '&'));
            std::memcpy(to + out, &v, 16);
            const std::size_t plain =
                starts[0] != 0   ? static_cast<std::size_t>(std::countr_zero(starts[0])) / 8
                : starts[1] != 0 ? 8 + static_cast<std::size_t>(std::countr_zero(starts[1])) / 8
                                 : 16;
            i += plain;
            out += plain;
            if (plain == 16) continue;
        } else if (text[i] != '\\' && text[i] != '&') {
            to[out++] = text[i++];
            continue;
        }
        // The line breaks that encoders write, read as a whole (as ReadEscape reads them).
        if (const LineBreak* b = LineBreakAt(text + i, n - i)) {
            std::memcpy(to + out, b->stands.data(), b->stands.size());
            out += b->stands.size();
            i += b->escape.size();
            continue;
        }
        const Escape e = ReadEscape(text + i, n - i);
        if (e.kind == Kind::NeedMore) return Unescaped{out, i};
        const bool stands =
            e.kind == Kind::Separator || (e.kind == Kind::Char && e.c != base64::kPad);
        if (!stands) return std::nullopt;
        to[out++] = e.c;
        i += e.length;
    }
    return Unescaped{out, n};
}

void SwapUrlSafeAlphabet(const std::uint8_t* text, std::size_t n, std::uint8_t* to) {
    // "-" and "+" differ in the bits 0x06, "_" and "/" in 0x70: flipping them swaps each pair, in
    // arithmetic that the compiler does a vector of bytes at a time.
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t c = text[i];
        const auto dash = static_cast<std::uint8_t>((c == '-') | (c == '+'));
        const auto line = static_cast<std::uint8_t>((c == '_') | (c == '/'));
        to[i] = static_cast<std::uint8_t>(c ^ (dash * 0x06) ^ (line * 0x70));
    }
}

}  // namespace b64pdf
