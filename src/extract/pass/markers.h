// The markers that bound a PDF document among decoded bytes.
#pragma once

#include <cstddef>

namespace b64pdf {

inline constexpr char kHeader[] = "%PDF-";
inline constexpr char kTrailer[] = "%%EOF";
inline constexpr std::size_t kMarkerSize = 5;

}  // namespace b64pdf
