/*
 * Takes one reading of the text from chunks to written documents. Feed passes a chunk through the
 * stretch reader, which calls back Text and Break, or straight to Text; the groupings then decode
 * it and deliver bytes. Begin, Complete and CutOff drive the writer and, if places are wanted, the
 * list of documents found. Finish must follow the last chunk to close an open stretch.
 */
#include "extract/reading.h"

namespace b64pdf {

Reading::Reading(ReadMode mode, DocumentTarget& target, Scope scope, bool places)
    : mode_(mode),
      scope_(scope),
      finder_(*this, scope == Scope::All),
      writer_(target),
      deliver_([this](const std::uint8_t* b, std::size_t n) { Deliver(b, n); }) {
    if (places) places_.emplace();
}

bool Reading::Text(const std::uint8_t* text, std::size_t n, std::int64_t raw) {
    if (!inStretch_) {
        inStretch_ = true;
        groupings_.Reset();
        if (places_)
            for (unsigned s = 0; s < Groupings::kCount; ++s) (*places_)[s] = GroupPlaces(s);
    }
    groupings_.Update(text, n, deliver_);
    // Until a grouping is chosen each one has to be walked, since any may turn out to be the one
    // asked for a place.
    if (places_) {
        const auto chosen = groupings_.Chosen();
        for (unsigned s = 0; s < Groupings::kCount; ++s)
            if (!chosen || *chosen == s) (*places_)[s].Walk(text, n, raw);
    }
    return !Enough();
}

bool Reading::Break(std::int64_t) {
    if (!inStretch_) return true;
    inStretch_ = false;
    // This may still deliver bytes, so it comes before the places and the finder are closed.
    groupings_.Finish(deliver_);
    if (places_)
        for (auto& p : *places_) p.Finish();
    finder_.EndStretch();
    return !Enough();
}

void Reading::Begin(std::uint64_t header) {
    if (places_) {
        // After a cut-off, found_ holds one entry more than begun_ counts: with sizes 1 and 0 the
        // new document reuses entry 0 instead of adding another.
        if (found_.size() == begun_) found_.push_back({0, 0});
        ++begun_;
        // The finder counts from the chosen grouping's header; its places count from the
        // stretch's start.
        const unsigned s = *groupings_.Chosen();
        (*places_)[s].Ask(groupings_.ChosenHeader() + header, &found_.back().offset);
    }
    writer_.Begin(header);
}

void Reading::Complete() {
    writer_.Complete();
    if (places_) found_[begun_ - 1].size = writer_.LastSize();
}

void Reading::CutOff() {
    writer_.CutOff();
    // Its place stays asked for; the next document that begins takes the entry over.
    if (places_) --begun_;
}

bool Reading::Feed(const std::uint8_t* chunk, std::size_t n, std::int64_t raw) {
    if (stopped_) return false;
    const bool more = mode_.stretches ? reader_.Read(chunk, n, raw, *this) : Text(chunk, n, raw);
    if (!more) stopped_ = true;
    return more;
}

void Reading::Finish(std::int64_t raw) {
    if (stopped_) return;
    if (mode_.stretches && !reader_.Finish(raw, *this)) return;
    Break(raw);
}

}  // namespace b64pdf
