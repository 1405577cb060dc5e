// The name in a JSON member beside the one that holds the data.
#pragma once

#include <optional>
#include <string_view>

#include "extract/names/found_name.h"

namespace b64pdf::names {

// A member of the object whose string member holds the data; "filename" and "fileName" win over
// "name".
std::optional<Found> JsonName(std::string_view before);

}  // namespace b64pdf::names
