// One group of four Base64 characters, and the classification of input bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace b64pdf::base64 {

constexpr std::uint8_t kPad = '=';
// Class of a byte that is not a Base64 character.
constexpr std::uint8_t kForeign = 0xFF;
// Value of "=" in a group.
constexpr std::uint8_t kPadValue = 64;

// Byte -> 0..63 for the alphabet, 64 for "=", kForeign for every other byte.
constexpr std::array<std::uint8_t, 256> MakeValueTable() {
    std::array<std::uint8_t, 256> t{};
    for (auto& v : t) v = kForeign;
    for (int i = 0; i < 26; ++i) {
        t['A' + i] = static_cast<std::uint8_t>(i);
        t['a' + i] = static_cast<std::uint8_t>(26 + i);
    }
    for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<std::uint8_t>(52 + i);
    t['+'] = 62;
    t['/'] = 63;
    t[kPad] = kPadValue;
    return t;
}
inline constexpr std::array<std::uint8_t, 256> kValue = MakeValueTable();

// Byte -> whether it may stand inside a stretch of Base64 text: a character of the alphabet or a
// separator that encoders put between characters (CR, LF, blank, tab, NUL). "=" may not: what
// follows it decides whether the encoding ends there.
constexpr std::array<bool, 256> MakePlainTable() {
    std::array<bool, 256> t{};
    for (std::size_t c = 0; c < 256; ++c) t[c] = kValue[c] < kPadValue;
    for (const char c : {'\r', '\n', ' ', '\t', '\0'}) t[static_cast<std::uint8_t>(c)] = true;
    return t;
}
inline constexpr std::array<bool, 256> kPlain = MakePlainTable();

// Byte -> whether it may stand in Base64 text of either alphabet: a character of one of them,
// "=", a separator, or a byte of the escapes that JSON and XML write ("\\", "&", "#", ";").
constexpr std::array<bool, 256> MakeTextTable() {
    std::array<bool, 256> t = MakePlainTable();
    for (const char c : {'-', '_', '=', '\\', '&', '#', ';'}) t[static_cast<std::uint8_t>(c)] = true;
    return t;
}
inline constexpr std::array<bool, 256> kText = MakeTextTable();

// Decodes the group of values v[0..3] (0 to 63, 64 for "="). Always stores three bytes at `out`
// and returns how many of them count: 3, less one for "=" third and less one for "=" fourth.
// "=" enters the arithmetic with its value 64 wherever it stands.
inline std::size_t DecodeValues(const std::uint8_t* v, std::uint8_t* out) {
    const std::uint32_t v0 = v[0], v1 = v[1], v2 = v[2], v3 = v[3];
    out[0] = static_cast<std::uint8_t>(v0 << 2 | v1 >> 4);
    out[1] = static_cast<std::uint8_t>(v1 << 4 | v2 >> 2);
    out[2] = static_cast<std::uint8_t>(v2 << 6 | v3);
    return 1 + (v2 != kPadValue) + (v3 != kPadValue);
}

// The same for the group c[0..3] of Base64 characters.
inline std::size_t DecodeGroup(const std::uint8_t* c, std::uint8_t* out) {
    const std::uint8_t v[4] = {kValue[c[0]], kValue[c[1]], kValue[c[2]], kValue[c[3]]};
    return DecodeValues(v, out);
}

}  // namespace b64pdf::base64
