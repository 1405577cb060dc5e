// The name in a YAML mapping whose value is the data: its key.
#pragma once

#include <optional>
#include <string_view>

#include "extract/names/found_name.h"

namespace b64pdf::names {

// The key of the block mapping entry whose value begins with the data, when it looks like a file
// name: "doc.pdf: JVBERi0", "doc.pdf: \"JVBERi0", or "doc.pdf: !!binary |" (or "|", ">" or
// nothing) with the data on the next lines, indented deeper than the key. The key stands at its
// line's start after the indentation and "- " items; `atLineStart` says whether `before` begins at
// a line's start (its first line may be cut otherwise).
std::optional<Found> YamlName(std::string_view before, bool atLineStart);

}  // namespace b64pdf::names
