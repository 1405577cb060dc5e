// Large sources, made where the run needs them, so that an extraction takes a while: Base64 text
// in CRLF lines of 76 characters, written a piece at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

// Writes to `path` (a new file) the Base64 text of `head`, then `padding` bytes of PDF comment
// lines ("%" and filler up to a line feed), then `tail`. Returns the count of bytes encoded, 0
// when the file could not be written in full.
std::uint64_t WriteLargeSource(const std::wstring& path, const std::vector<unsigned char>& head,
                               std::uint64_t padding, const std::vector<unsigned char>& tail);

}  // namespace ui
