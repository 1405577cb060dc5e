// One grouping's decoded bytes on their way to becoming the text of a layer below: read through
// the DER structure they may be (see DerText), and past the filter (see LayerFilter). The text
// of the layer begins kLayerBack bytes before the end of the filter's first run, or at the
// grouping's first byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "extract/layers/der_text.h"
#include "extract/pass/hold_buffer.h"
#include "extract/layers/layer_filter.h"
#include "platform/memory.h"

namespace b64pdf {

// Invariant: until the run is found, back_ holds the last kept_ bytes of the text (at most
// kLayerBack); once found, back_ holds the text from where the layer begins to the run's end and
// held_ the text after it, until they are released.
class LayerWatch {
  public:
    LayerWatch();

    void Reset();
    // Watches the grouping's next decoded bytes, all of them from its first on. Returns the
    // offset of its byte just past the run, when the run ends in them.
    std::optional<std::uint64_t> Watch(const std::uint8_t* bytes, std::size_t n);
    // Where the text begins among the grouping's bytes: past the bytes that are no text (a word
    // such as "base64" that stood before the Base64 text in its stretch decodes to such bytes)
    // among its first kLead; at its first byte for a DER structure.
    std::uint64_t Lead() const { return lead_; }

    // The layer is read: hands its text so far to `put`. From then on Pass hands on the text of
    // the bytes that follow.
    void Release(const TextPut& put);
    void Pass(const std::uint8_t* bytes, std::size_t n, const TextPut& put) {
        der_.Feed(bytes, n, put);
    }

  private:
    static constexpr std::uint64_t kLead = 24;

    void Keep(const std::uint8_t* text, std::size_t n);
    void Look(const std::uint8_t* bytes, std::size_t n);

    DerText der_;
    LayerFilter filter_;
    MemoryBlock back_;
    std::size_t kept_ = 0;
    HoldBuffer held_;
    std::uint64_t fed_ = 0;
    std::uint64_t lead_ = 0;
    std::uint8_t firstTwo_[2] = {};
};

}  // namespace b64pdf
