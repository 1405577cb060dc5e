/*
 * Passes a layer's text to its Reading in blocks of at most bufferSizes.layerBlock bytes, each
 * first put into the standard Base64 alphabet. The alphabet's state carries over from block to
 * block, so text may be cut at any byte. Settle and the loop in Read reach the same state, one for
 * blocks that need no change, the other while copying into the room. Text must get its pieces in
 * order, and Finish comes after the last.
 */
#include "extract/layers/layer.h"

#include <array>
#include <cstring>

#include "extract/pass/sizes.h"

namespace b64pdf {

namespace {

// kOther is 0, so a byte that MakeKinds leaves unset ends a run of text.
enum Kind : std::uint8_t { kOther, kCharacter, kPlusSlash, kDashUnderscore, kBetween };

constexpr std::array<Kind, 256> MakeKinds() {
    std::array<Kind, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<std::size_t>(c)] = kCharacter;
    for (int c = 'a'; c <= 'z'; ++c) t[static_cast<std::size_t>(c)] = kCharacter;
    for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = kCharacter;
    t['+'] = t['/'] = kPlusSlash;
    t['-'] = t['_'] = kDashUnderscore;
    // "=" and the separators neither begin nor end URL-safe text.
    for (const char c : {'=', '\r', '\n', ' ', '\t', '\0'}) t[static_cast<std::uint8_t>(c)] = kBetween;
    return t;
}
constexpr std::array<Kind, 256> kKind = MakeKinds();

// Stands for "+" or "/" where URL-safe text does not hold them: no Base64 character, no
// separator.
constexpr std::uint8_t kNotUrlSafe = 0x01;

}  // namespace

// Where text holds no "-" or "_" and the text before it is not URL-safe, nothing changes: the
// state after it is told by its last "+", "/" or byte that ends a run of text.
void LayerAlphabet::Settle(const std::uint8_t* text, std::size_t n) {
    if (n == 0) return;
    const Kind last = kKind[text[n - 1]];
    afterCharacter_ = last == kCharacter || last == kPlusSlash;
    // The last such byte decides, so the search runs backwards; in a block of letters, digits and
    // separators alone, alphabet_ stays as the block before left it.
    for (std::size_t k = n; k-- > 0;) {
        const Kind kind = kKind[text[k]];
        if (kind == kPlusSlash) {
            alphabet_ = Alphabet::Standard;
            return;
        }
        if (kind == kOther) {
            alphabet_ = Alphabet::Open;
            return;
        }
    }
}

const std::uint8_t* LayerAlphabet::Read(const std::uint8_t* text, std::size_t n,
                                        std::uint8_t* room) {
    // Inside URL-safe text even a block without dashes takes the loop, since a "+" or "/" in it
    // must be replaced.
    if (alphabet_ != Alphabet::UrlSafe && std::memchr(text, '-', n) == nullptr &&
        std::memchr(text, '_', n) == nullptr) {
        Settle(text, n);
        return text;
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t b = text[i];
        switch (kKind[b]) {
            case kCharacter:
                afterCharacter_ = true;
                break;
            case kPlusSlash:
                // In "a-b+c" the "-" turns into "+" and makes the run URL-safe, so the real "+"
                // turns into 0x01 and "c" starts afresh.
                if (alphabet_ == Alphabet::UrlSafe) {
                    b = kNotUrlSafe;
                    alphabet_ = Alphabet::Open;
                    afterCharacter_ = false;
                } else {
                    alphabet_ = Alphabet::Standard;
                    afterCharacter_ = true;
                }
                break;
            case kDashUnderscore:
                if (alphabet_ == Alphabet::UrlSafe ||
                    (alphabet_ == Alphabet::Open && afterCharacter_)) {
                    alphabet_ = Alphabet::UrlSafe;
                    b = b == '-' ? '+' : '/';
                    afterCharacter_ = true;
                } else {
                    // The dash is copied as it is and alphabet_ is kept: after "a+b", later dashes
                    // stay foreign until a kOther byte reopens the choice.
                    afterCharacter_ = false;
                }
                break;
            // The alphabet outlasts a line break, so wrapped text keeps it; while it is Open, a
            // dash that begins a line stays foreign.
            case kBetween:
                afterCharacter_ = false;
                break;
            case kOther:
                alphabet_ = Alphabet::Open;
                afterCharacter_ = false;
                break;
        }
        room[i] = b;
    }
    return room;
}

// recent_ is declared before reading_, so it exists when its address is handed over.
Layer::Layer(DocumentWriter& writer, Scope scope, bool names, int depth, std::int64_t origin)
    : recent_(names ? std::optional<RecentText>(std::in_place, nullptr) : std::nullopt),
      reading_(writer, scope, recent_ ? &*recent_ : nullptr, depth, origin),
      room_(bufferSizes.layerBlock) {}

void Layer::Text(const std::uint8_t* text, std::size_t n) {
    while (n > 0 && !reading_.Stopped()) {
        const std::size_t part = n < bufferSizes.layerBlock ? n : bufferSizes.layerBlock;
        // Each byte is replaced by one byte, so at_ gives the block's offset for both forms of the
        // text.
        const std::uint8_t* read = alphabet_.Read(text, part, room_.Data());
        // Names are looked for in the text as it stands.
        if (recent_) recent_->Show(text, part, at_);
        reading_.Feed(read, part, at_);
        if (recent_) recent_->Keep();
        at_ += static_cast<std::int64_t>(part);
        text += part;
        n -= part;
    }
}

void Layer::Finish() {
    reading_.Finish(at_);
}

}  // namespace b64pdf
