#include "extract/copy.h"

#include "extract/passes.h"

namespace b64pdf {

namespace {

class SingleTarget final : public DocumentTarget {
  public:
    explicit SingleTarget(TStream& output) : output_(output) {}
    TStream& Open(std::size_t) override { return output_; }

  private:
    TStream& output_;
};

}  // namespace

std::size_t ExtractDocuments(TStream& source, DocumentTarget& target, Scope scope) {
    return ReadPasses(source, target, scope, {});
}

bool CopyDocument(TStream& source, TStream& output) {
    SingleTarget target(output);
    return ExtractDocuments(source, target, Scope::First) > 0;
}

std::size_t ListDocuments(TStream& source, const ListingSink& list) {
    CountingTarget target;
    return ReadPasses(source, target, Scope::All, list);
}

}  // namespace b64pdf
