// The name in a mail part's headers: RFC 2045 parameters and RFC 2231's extended ones.
#pragma once

#include <optional>
#include <string_view>

#include "extract/found_name.h"

namespace b64pdf::names {

// A mail part's headers: those of the block that ends where only line breaks and blanks are left
// before the data, after the last boundary ("--" at a line's start) and the last blank line.
// Content-Disposition's filename wins over Content-Type's name.
std::optional<Found> MimeName(std::string_view before);

}  // namespace b64pdf::names
