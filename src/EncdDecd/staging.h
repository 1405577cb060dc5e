// The frame that the vector kernels share. They translate the input to values (0 to 63, 64 for
// "=") and gather the values of the Base64 characters in a staging buffer, a stretch of input at
// a time; then they decode the staged values a whole vector at a time. Values that do not fill a
// vector wait in the staging buffer for the next stretch, and at the end of a call those of an
// incomplete group go to the carry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "EncdDecd/decoder.h"
#include "EncdDecd/group.h"

namespace b64pdf::base64::staging {

// Input bytes gathered between two rounds of decoding: the staging buffer stays in L1.
constexpr std::size_t kStretch = 4096;

// Decodes `groups` groups of values one by one (for vectors that hold "="); returns bytes written.
inline std::size_t DecodeValueGroups(const std::uint8_t* values, std::size_t groups,
                                     std::uint8_t* out) {
    std::uint8_t* const start = out;
    for (std::size_t g = 0; g < groups; ++g) out += DecodeValues(values + 4 * g, out);
    return static_cast<std::size_t>(out - start);
}

// The state of one kernel call. A kernel gathers each stretch at Free() (up to 64 bytes may be
// stored past the values), adds their count to `fill`, decodes whole vectors from `stage` to
// `out`, which has room up to `outEnd`, moves the rest to the front and subtracts what it took
// from `fill`; Finish decodes what is left.
class Frame {
  public:
    // Takes the carried characters: they begin the first group.
    Frame(Carry& carry, std::uint8_t* out, std::size_t n);
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    std::uint8_t* Free() { return stage + fill; }
    // Decodes the complete groups left, carries the rest; returns the bytes written in the call.
    std::size_t Finish(Carry& carry);

    std::uint8_t* stage;
    std::size_t fill;
    std::uint8_t* out;
    const std::uint8_t* outEnd;

  private:
    // Values left from the last round (fewer than a vector of 64), a stretch, one whole vector
    // stored past the end, and the slack to align the buffer to 64 bytes.
    std::uint8_t room_[64 + kStretch + 64 + 64];
    std::uint8_t* start_;
};

}  // namespace b64pdf::base64::staging
