// What the system's converter is handed: the charsets of the table, and the text it writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace b64pdf {

// A charset by its names for each system's converter.
struct Charset {
    std::string_view iconvName;
    // Windows' code page; 0 where Windows has none.
    unsigned codePage;
};

// Windows' numbers of the charsets that its converter does not take and the program reads by
// itself, there or everywhere.
inline constexpr unsigned kUtf16Le = 1200, kUtf16Be = 1201, kUtf32Le = 12000, kUtf32Be = 12001;
inline constexpr unsigned kShiftJis = 932, kEucJp = 20932, kIso2022Jp = 50220;

// UTF-8 as it is written: a run of bytes that is no text counts once.
class Utf8Text {
  public:
    explicit Utf8Text(std::string_view replacement) : replacement_(replacement) {}

    // A Unicode scalar value; any other number is no text.
    void Char(std::uint32_t c);
    // Text already in UTF-8.
    void Append(std::string_view utf8);
    // Bytes that are no text in their charset.
    void Unreadable();

    std::string Take() { return std::move(text_); }

  private:
    std::string_view replacement_;
    std::string text_;
    bool afterUnreadable_ = false;
};

// `bytes` in `charset` as UTF-8, by the system's converter; nothing when it has no such charset.
std::optional<std::string> SystemToUtf8(std::string_view bytes, const Charset& charset,
                                        std::string_view replacement);

}  // namespace b64pdf
