// The name in a mail part's headers: RFC 2045 parameters and RFC 2231's extended ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "extract/names/found_name.h"

namespace b64pdf::names {

// Reads the text line by line as it comes, keeping only what names the part whose headers were
// read last, however long they are. A part's headers are the block of lines after the last
// boundary ("--" at a line's start) and the last blank line; Content-Disposition's filename wins
// over Content-Type's name, and either over the file that Content-Location names (MHTML).
class MailNames {
  public:
    // The text that follows what was read before.
    void Read(std::string_view text);
    // The name that the headers give data that begins here: on a line of its own, with only line
    // breaks and blanks after the headers. Its `at` counts from the first byte read.
    std::optional<Found> Name() const;
    // How many bytes were read.
    std::uint64_t Position() const { return position_; }

  private:
    // What one block of lines names.
    struct Block {
        std::optional<Found> fromType;
        std::optional<Found> fromDisposition;
        std::optional<Found> fromLocation;
        bool any = false;  // it has a line
        std::optional<Found> Name() const {
            if (fromDisposition) return fromDisposition;
            return fromType ? fromType : fromLocation;
        }
    };

    void Take(std::string_view piece);
    void EndLine();
    // The header being unfolded, when it is one that can give a name, put into `block`.
    void Unfolded(Block& block) const;

    std::uint64_t position_ = 0;
    std::string line_;          // the line being read (its start, or all of it when it may count)
    std::uint64_t lineAt_ = 0;  // where it begins
    bool lineBlank_ = true;     // it holds only blanks so far
    bool lineWhole_ = false;    // it is kept whole
    bool lineLong_ = false;     // it was to be kept whole, but is too long
    bool afterCr_ = false;      // the last byte read was a CR, which a LF may follow
    std::string header_;        // Content-Disposition, -Type or -Location being unfolded
    std::uint64_t headerAt_ = 0;
    Block block_;  // the block of lines being read
    Block ended_;  // the block that the last blank lines ended
};

// The name that the mail headers in `before` give data that begins right after it.
std::optional<Found> MimeName(std::string_view before);

}  // namespace b64pdf::names
