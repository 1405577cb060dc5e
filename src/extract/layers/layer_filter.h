// The cheap test that decides whether decoded bytes are read as a layer of text at all: they
// must show a run of kLayerRun bytes that may each stand in Base64 text (base64::kText: a
// character of either alphabet, "=", a separator, or a byte of an escape). Images, archives,
// compressed streams and random bytes practically never do (three bytes in ten may stand there);
// mails, JSON and XML that hold Base64 text always do. The kernel looks a vector at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace b64pdf {

inline constexpr std::size_t kLayerRun = 64;
// The fewest Base64 characters that decode to a run.
inline constexpr std::size_t kLayerRunCharacters = (kLayerRun * 4 + 2) / 3;

// Finds where the first run ends. Invariant: until a run is found, tail_ bytes that may stand in
// one end the bytes looked at so far.
class LayerFilter {
  public:
    // Looks at the next bytes; returns the offset in them just past the first run, once it is
    // found in them. Looks at nothing once a run was found.
    std::optional<std::size_t> Look(const std::uint8_t* bytes, std::size_t n);
    bool Found() const { return found_; }
    void Reset() { tail_ = 0, found_ = false; }

  private:
    std::size_t tail_ = 0;
    bool found_ = false;
};

}  // namespace b64pdf
