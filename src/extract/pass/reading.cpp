#include "extract/pass/reading.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <utility>

#include "EncdDecd/group.h"
#include "extract/outputs/safe_name.h"
#include "extract/names/sender_name.h"
#include "extract/layers/layer.h"
#include "extract/layers/layer_filter.h"
#include "extract/pass/sizes.h"
#include "extract/pass/stretch_filter.h"

namespace b64pdf {

namespace {

// The count of bytes at the start of text[0..n) that are no Base64 characters: separators within
// a stretch, any byte in the whole text. Long runs of one separator (NUL, LF, blank) go eight at
// a time.
std::size_t SkipForeign(const std::uint8_t* text, std::size_t n) {
    std::size_t i = 0;
    while (i < n && base64::kValue[text[i]] == base64::kForeign) {
        if (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, text + i, 8);
            const std::uint64_t same = 0x0101010101010101ull * text[i];
            if (word == same) {
                i += 8;
                continue;
            }
        }
        ++i;
    }
    return i;
}

// The end of the run of characters that begins at text[i], before `limit`.
std::size_t RunEnd(const std::uint8_t* text, std::size_t i, std::size_t limit) {
    while (i < limit && base64::kValue[text[i]] != base64::kForeign) ++i;
    return i;
}

// The same in a stretch's text, which holds characters (all above blank) and separators (all at
// or below it) only: eight bytes at a time.
std::size_t StretchRunEnd(const std::uint8_t* text, std::size_t i, std::size_t limit) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    for (; i + 8 <= limit; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, 8);
        // The lowest high bit set marks the first byte below 0x21 (bytes are below 0x80 here).
        if (const std::uint64_t low = (word - kOnes * 0x21) & ~word & kHigh; low != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return i + static_cast<std::size_t>(std::countr_zero(low)) / 8;
            break;
        }
    }
    while (i < limit && text[i] > ' ') ++i;
    return i;
}

// "+" and "/" end a stretch of the other alphabet.
bool HoldsPlusOrSlash(const std::uint8_t* text, std::size_t n) {
    return std::memchr(text, '+', n) != nullptr || std::memchr(text, '/', n) != nullptr;
}

}  // namespace

Reading::Reading(ReadMode mode, DocumentTarget& target, Scope scope, RecentText* recent)
    : mode_(mode),
      ownWriter_(std::make_unique<DocumentWriter>(target)),
      writer_(*ownWriter_),
      target_(target),
      scope_(scope),
      depth_(0),
      layers_(mode.stretches && kMaxLayers > 0),
      recent_(recent),
      groupings_(layers_),
      finder_(*this, scope == Scope::All),
      deliver_([this](const std::uint8_t* b, std::size_t n) { Deliver(b, n); }),
      batch_(bufferSizes.batch) {
    if (target.Lists()) places_.emplace();
}

Reading::Reading(DocumentWriter& writer, Scope scope, RecentText* recent, int depth,
                 std::int64_t origin)
    : mode_{true, false},
      writer_(writer),
      target_(writer.Target()),
      scope_(scope),
      depth_(depth),
      layers_(depth < kMaxLayers),
      origin_(origin),
      recent_(recent),
      groupings_(layers_),
      finder_(*this, scope == Scope::All),
      deliver_([this](const std::uint8_t* b, std::size_t n) { Deliver(b, n); }),
      batch_(bufferSizes.batch) {}

Reading::~Reading() = default;

// Takes the first Base64 characters of the stretch from text[0..n), as far as there is room;
// returns how many bytes of the text that took.
std::size_t Reading::Gather(const std::uint8_t* text, std::size_t n, std::int64_t raw) {
    // Within a stretch every byte above blank is a character: a piece without separators is
    // taken whole.
    const std::size_t room = kFirst - firstCount_;
    const std::size_t whole = n < room ? n : room;
    // The text offsets of the characters serve a listing and the names only.
    const bool offsets = places_ || recent_;
    const auto take = [&](std::size_t from, std::size_t count) {
        std::memcpy(first_ + firstCount_, text + from, count);
        for (std::size_t k = 0; offsets && k < count; ++k)
            firstRaw_[firstCount_ + k] = raw + static_cast<std::int64_t>(from + k);
        firstCount_ += count;
    };
    if (mode_.stretches &&
        std::none_of(text, text + whole, [](std::uint8_t c) { return c <= ' '; })) {
        take(0, whole);
        if (whole == n || firstCount_ == kFirst) return whole;
    }
    // Runs of characters between the bytes that are none (line breaks, most often).
    std::size_t i = 0;
    while (i < n && firstCount_ < kFirst) {
        i += SkipForeign(text + i, n - i);
        const std::size_t limit = std::min(n, i + (kFirst - firstCount_));
        const std::size_t end = mode_.stretches ? StretchRunEnd(text, i, limit)
                                                : RunEnd(text, i, limit);
        take(i, end - i);
        i = end;
    }
    return i;
}

// The groupings decode from the stretch's start: first the characters gathered.
void Reading::StartDecoding(bool layer) {
    stretch_ = Stretch::Decoding;
    laneAt_ = layerAt_ = 0;
    layerDone_ = false;
    bothAlphabets_ = HoldsPlusOrSlash(first_, firstCount_);
    groupings_.Reset(layer);
    if (places_)
        for (unsigned s = 0; s < Groupings::kCount; ++s) (*places_)[s] = GroupPlaces(s);
    groupings_.Update(first_, firstCount_, deliver_);
    if (!places_) return;
    for (auto& p : *places_)
        for (std::size_t k = 0; k < firstCount_; ++k) p.Walk(first_ + k, 1, firstRaw_[k]);
    List(false);
}

void Reading::Decode(const std::uint8_t* text, std::size_t n, std::int64_t raw) {
    // The whole chunk in one piece, where it was decoded ahead.
    const DecodedAhead* ahead =
        ahead_ && text == ahead_->plain.text && n == ahead_->plain.size.count ? ahead_ : nullptr;
    if (!bothAlphabets_ && (ahead ? ahead->plusOrSlash : HoldsPlusOrSlash(text, n))) {
        bothAlphabets_ = true;
        ReleaseConfirmed();
    }
    if (!places_) {
        // Short pieces (the lines between escapes) wait to be decoded together: the decoders
        // skip the separators between them as they would within one piece.
        if (batched_ + n > batch_.Size() || n >= bufferSizes.batchPiece) Flush();
        if (n < bufferSizes.batchPiece) {
            std::memcpy(batch_.Data() + batched_, text, n);
            batched_ += n;
            return;
        }
    }
    if (ahead && !places_) {
        const auto toGroup = groupings_.UpdateAhead(text, n, *ahead, deliver_);
        // Learnt from the skip this chunk's guess used: a guess may be older than the last.
        if (toGroup) aheadSkip_ = (ahead->skip + *toGroup) % 4;
        return;
    }
    groupings_.Update(text, n, deliver_);
    if (!places_) return;
    const auto chosen = groupings_.Chosen();
    for (unsigned s = 0; s < Groupings::kCount; ++s)
        if (!chosen || *chosen == s) (*places_)[s].Walk(text, n, raw);
    List(false);
}

bool Reading::Text(const std::uint8_t* text, std::size_t n, std::int64_t raw) {
    if (stretch_ == Stretch::Outside) {
        stretch_ = Stretch::Gathering;
        firstCount_ = 0;
    }
    if (stretch_ == Stretch::Gathering) {
        const std::size_t used = Gather(text, n, raw);
        if (firstCount_ < kFirst) return true;
        StartDecoding(true);
        text += used;
        n -= used;
        raw += static_cast<std::int64_t>(used);
    }
    if (n > 0) Decode(text, n, raw);
    return !Enough();
}

void Reading::Flush() {
    if (batched_ == 0) return;
    const std::size_t n = batched_;
    batched_ = 0;
    groupings_.Update(batch_.Data(), n, deliver_);
}

bool Reading::Break(std::int64_t) {
    return EndStretch(false);
}

bool Reading::Joint(std::int64_t) {
    return EndStretch(true);
}

bool Reading::EndStretch(bool atJoint) {
    if (stretch_ == Stretch::Outside) return true;
    Flush();
    if (stretch_ == Stretch::Gathering) {
        // The whole stretch was gathered: its characters tell whether it may hold either.
        const bool layer = layers_ && MayHoldLayer(first_, firstCount_);
        if (!layer && !MayShowHeader(first_, firstCount_)) {
            stretch_ = Stretch::Outside;
            return true;
        }
        StartDecoding(layer);
    }
    // The next text begins a stretch of its own, also after a short one decoded only here.
    stretch_ = Stretch::Outside;
    groupings_.Finish(deliver_);
    CloseLayer();
    if (places_)
        for (auto& p : *places_) p.Finish();
    // A stretch that the other alphabet would read on: it ends at a joint, and none of its
    // characters ends a stretch in that alphabet. A document that runs to its end may go on
    // there, so here it is not whole. (Only a stretch decoded needs the look for "+" and "/".)
    finder_.EndStretch(atJoint && !bothAlphabets_);
    if (places_) List(true);
    return !Enough();
}

// The chosen grouping's bytes: the finder's, and up to its first header the layer's text.
void Reading::Deliver(const std::uint8_t* bytes, std::size_t n) {
    if (Enough()) return;
    if (groupings_.ChosenLayer() && !layer_ && !layerDone_) OpenLayer();
    piece_ = bytes;
    pieceAt_ = laneAt_;
    laneAt_ += n;
    finder_.Feed(bytes, n);
    ToLayer(laneAt_);
}

// The layer's reading takes the chosen grouping's text so far. Its documents are listed where
// the outermost Base64 text around them begins: here, the chosen grouping's first character.
void Reading::OpenLayer() {
    // The group of the grouping's byte where its text begins.
    const std::size_t first =
        *groupings_.Chosen() + static_cast<std::size_t>(groupings_.ChosenWatch().Lead() / 3 * 4);
    const std::int64_t origin =
        origin_ ? *origin_ : (first < firstCount_ && (places_ || recent_) ? firstRaw_[first] : 0);
    layer_ = std::make_unique<Layer>(writer_, scope_, recent_ != nullptr, depth_ + 1,
                                     origin);
    groupings_.ChosenWatch().Release(ToLayerText());
    // The watch has read the grouping's bytes this far already.
    layerAt_ = groupings_.ChosenWatched() - groupings_.ChosenFrom();
}

// Hands the layer the text of the chosen grouping's bytes up to `upTo` (counted from where
// they are handed on).
void Reading::ToLayer(std::uint64_t upTo) {
    if (!layer_ || upTo <= layerAt_) return;
    const std::uint64_t from = std::max(layerAt_, pieceAt_);
    layerAt_ = upTo;
    if (upTo <= from) return;
    groupings_.ChosenWatch().Pass(piece_ + (from - pieceAt_),
                                  static_cast<std::size_t>(upTo - from), ToLayerText());
}

TextPut Reading::ToLayerText() {
    return [this](const std::uint8_t* text, std::size_t n) { layer_->Text(text, n); };
}

void Reading::CloseLayer() {
    if (!layer_) return;
    layer_->Finish();
    layer_.reset();
    layerDone_ = true;
}

// The safe file name that the text before the document whose header is at `header` gives it.
// Only a document whose Base64 text begins its stretch has such a text: before another one
// stands the document it follows. The text before the document named last is not looked at
// again.
std::string Reading::NameBefore(std::uint64_t header) {
    const unsigned s = *groupings_.Chosen();
    // The header's group: its first character's place among the stretch's characters.
    const std::uint64_t character = s + (groupings_.ChosenFrom() + header) / 3 * 4;
    if (character >= firstCount_) return "";
    const std::int64_t at = firstRaw_[character];
    return SafeFileName(recent_->NameBefore(at, std::exchange(nameFrom_, at)));
}

void Reading::Begin(std::uint64_t header) {
    // From a header on, the grouping's bytes are documents', no layer's text.
    ToLayer(header);
    CloseLayer();
    // The layer's text ended here, and its document may have been the one asked for: then this
    // one is none of the reading's business, nor are its bytes and its end.
    if (Enough()) return;
    std::string name;
    if (recent_) {
        name = NameBefore(header);
        target_.Named(name);
    }
    if (origin_) layerName_ = std::move(name);
    if (places_) {
        if (found_.size() == begun_) found_.push_back({});
        found_.back().name = std::move(name);
        found_.back().offset = -1;  // until the walk passes it
        ++begun_;
        // The finder counts from the chosen grouping's header; its places count from the
        // stretch's start.
        const unsigned s = *groupings_.Chosen();
        (*places_)[s].Ask(groupings_.ChosenFrom() + header, &found_.back().offset);
    }
    writer_.Begin(header);
}

void Reading::Confirm(std::uint64_t length) {
    if (Enough()) return;
    confirmed_ = length;
    if (bothAlphabets_ || !mode_.stretches || !writer_.HoldsHead(0)) ReleaseConfirmed();
}

void Reading::ReleaseConfirmed() {
    if (confirmed_) writer_.Confirm(*confirmed_);
    confirmed_.reset();
}

void Reading::Complete() {
    if (Enough()) return;
    ReleaseConfirmed();
    writer_.Complete();
    // A layer's document is told at once, at the place of the text around it.
    if (origin_ && target_.Lists()) target_.Listed({writer_.LastSize(), *origin_, layerName_});
    if (!places_) return;
    found_[begun_ - 1].size = writer_.LastSize();
    ++done_;
}

// Tells the documents whole whose text's place the walk has passed; at the stretch's end every
// place is known.
void Reading::List(bool stretchEnded) {
    while (done_ > 0 && (stretchEnded || found_.front().offset >= 0)) {
        target_.Listed(found_.front());
        found_.pop_front();
        --done_;
        --begun_;
    }
}

void Reading::CutOff() {
    if (Enough()) return;
    confirmed_.reset();
    writer_.CutOff();
    // Its place stays asked for; the next document that begins takes the entry over.
    if (places_) --begun_;
}

// Where the stretches of a chunk may be read from instead of its start: the last end of a
// stretch before which no stretch can hold a document, which their characters tell without
// decoding (no "=", no spelled header); and where to look again after the next. {0, 0} when the
// chunk is to be read whole. `joiners` tells whether a "-" or "_" stood in the text so far, up to
// there at least.
ClearStretches Reading::Skippable(const std::uint8_t* chunk, std::size_t n, std::int64_t raw,
                                  bool& joiners) const {
    if (stretch_ == Stretch::Decoding) return {};
    if (!reader_.Settled()) return {};
    const std::size_t open = stretch_ == Stretch::Gathering ? firstCount_ : 0;
    return ClearPrefix(chunk, n, raw, reader_.Saved(), first_, open, layers_, joiners, looked_);
}

bool Reading::Feed(const std::uint8_t* chunk, std::size_t n, std::int64_t raw,
                   const DecodedAhead* ahead, const StretchesAhead* looked) {
    if (stopped_) return false;
    // The chunk's bytes decoded ahead and its stretches looked at ahead, for as long as it is fed.
    if (ahead && ahead->source != chunk) ahead = nullptr;
    ahead_ = ahead;
    looked_ = looked;
    struct Fed {
        Reading& reading;
        ~Fed() {
            reading.ahead_ = nullptr;
            reading.looked_ = nullptr;
        }
    } fed{*this};
    bool more = mode_.stretches || Text(chunk, n, raw);
    while (mode_.stretches && more && n > 0) {
        bool joiners = false;
        const ClearStretches clear = Skippable(chunk, n, raw, joiners);
        if (clear.to > 0) {
            // The stretches up to there hold no document: the reading starts afresh after them.
            TextReader::State fresh;
            fresh.last = chunk[clear.to - 1];
            fresh.joiners = joiners;
            reader_ = TextReader(fresh);
            stretch_ = Stretch::Outside;
        }
        // The reader reads the stretch that is not clear, or the rest; the look starts again
        // after it.
        const std::size_t read = (clear.next > 0 ? clear.next : n) - clear.to;
        const std::int64_t at = raw + static_cast<std::int64_t>(clear.to);
        // A chunk read whole that was decoded ahead: it holds no special byte, or none but
        // escapes of characters and separators.
        more = ahead && read == n
                   ? reader_.ReadPlain(chunk, n, raw, *this, ahead->plain)
                   : reader_.Read(chunk + clear.to, read, at, *this);
        const std::size_t used = clear.to + read;
        chunk += used;
        n -= used;
        raw += static_cast<std::int64_t>(used);
    }
    Flush();
    more = more && !Enough();
    if (!more) stopped_ = true;
    return more;
}

std::optional<unsigned> Reading::AheadWanted() const {
    const bool deep = !stopped_ && stretch_ == Stretch::Decoding && !places_ && !layer_ &&
                      groupings_.Chosen() && !groupings_.ChosenLayer() && !Enough();
    if (!deep) return std::nullopt;
    return aheadSkip_;
}

void Reading::Finish(std::int64_t raw) {
    if (stopped_) return;
    if (mode_.stretches && !reader_.Finish(raw, *this)) return;
    Break(raw);
}

}  // namespace b64pdf
