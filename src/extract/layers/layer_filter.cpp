/*
 * Carries the open run's length in tail_ from call to call, so a run may span several pieces of
 * bytes.
 */
#include "extract/layers/layer_filter.h"

#include "EncdDecd/decoder.h"

namespace b64pdf {

std::optional<std::size_t> LayerFilter::Look(const std::uint8_t* bytes, std::size_t n) {
    if (found_) return std::nullopt;
    const std::size_t end = base64::ActiveKernel().findTextRun(bytes, n, tail_, kLayerRun);
    if (tail_ < kLayerRun) return std::nullopt;
    found_ = true;
    return end;
}

}  // namespace b64pdf
