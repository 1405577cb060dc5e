// A sender's file name made safe to write anywhere, and numbered where it is taken.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace b64pdf {

// `name` made safe as one file name in any directory, on Windows and POSIX, and unlike any other
// to the eye: no path, no controls, no invisible or direction characters, no device name, at most
// kMaxNameBytes, ending in ".pdf". Empty when nothing of it remains.
std::string SafeFileName(std::string_view name);

// The safe name `safeName` with " (n)" before its ".pdf" (n >= 2), still at most kMaxNameBytes.
std::string NumberedName(std::string_view safeName, unsigned n);

inline constexpr std::size_t kMaxNameBytes = 200;

}  // namespace b64pdf
