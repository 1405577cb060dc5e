/*
 * Carried characters enter the stage as values when a call begins, and an incomplete last group
 * leaves it as characters again.
 */
#include "EncdDecd/staging.h"

#include <array>

namespace b64pdf::base64::staging {

namespace {

std::uint8_t* Align64(std::uint8_t* p) {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    // The outer remainder leaves an aligned address alone: 128 gives 64 % 64 = 0, while 70 moves
    // up by 58.
    return p + ((64 - address % 64) % 64);
}

// Value -> Base64 character, "=" for 64.
constexpr std::array<std::uint8_t, 65> MakeCharTable() {
    std::array<std::uint8_t, 65> t{};
    for (std::size_t c = 0; c < 256; ++c)
        if (kValue[c] != kForeign) t[kValue[c]] = static_cast<std::uint8_t>(c);
    return t;
}
constexpr std::array<std::uint8_t, 65> kChar = MakeCharTable();

}  // namespace

Frame::Frame(Carry& carry, std::uint8_t* output, std::size_t n)
    : stage(Align64(room_)),
      fill(carry.count),
      out(output),
      outEnd(output + Decoder::OutputBound(n)),
      start_(output) {
    for (std::size_t i = 0; i < fill; ++i) stage[i] = kValue[carry.chars[i]];
    // Finish appends to the carry, so its count must restart at zero.
    carry.count = 0;
}

std::size_t Frame::Finish(Carry& carry) {
    const std::size_t groups = fill / 4;
    // With fill 10, groups is 2 and values 8 and 9 are carried.
    for (std::size_t i = groups * 4; i < fill; ++i) carry.chars[carry.count++] = kChar[stage[i]];
    out += DecodeValueGroups(stage, groups, out);
    return static_cast<std::size_t>(out - start_);
}

}  // namespace b64pdf::base64::staging
