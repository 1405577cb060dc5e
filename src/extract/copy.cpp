/*
 * Joins the stream-level calls to ReadPasses by giving it a target: the caller's own, a single
 * stream, or one that only passes on what was found.
 */
#include "extract/copy.h"

#include "extract/pass/passes.h"

namespace b64pdf {

namespace {

class SingleTarget final : public DocumentTarget {
  public:
    explicit SingleTarget(TStream& output) : output_(output) {}
    // The document's number is ignored, so this target suits a single document; CopyDocument asks
    // for Scope::First.
    TStream& Open(std::size_t) override { return output_; }
    bool WritesToDisk() const override { return output_.OnDisk(); }

  private:
    TStream& output_;
};

// Counts the documents, keeps none of their bytes, and tells each to a sink.
class ListingTarget final : public CountingTarget {
  public:
    explicit ListingTarget(const ListingSink& sink) : sink_(sink) {}
    bool Lists() const override { return true; }
    void Listed(const DocumentInfo& d) override { sink_(d); }

  private:
    // Held by reference: the sink must outlive the target, as it does within ListDocuments.
    const ListingSink& sink_;
};

}  // namespace

std::size_t ExtractDocuments(TStream& source, DocumentTarget& target, Scope scope) {
    return ReadPasses(source, target, scope);
}

bool CopyDocument(TStream& source, TStream& output) {
    SingleTarget target(output);
    return ExtractDocuments(source, target, Scope::First) > 0;
}

std::size_t ListDocuments(TStream& source, const ListingSink& list) {
    ListingTarget target(list);
    return ReadPasses(source, target, Scope::All);
}

}  // namespace b64pdf
