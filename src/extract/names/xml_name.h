// The name in an XML start tag's "filename" attribute, before the data it holds.
#pragma once

#include <optional>
#include <string_view>

#include "extract/names/found_name.h"

namespace b64pdf::names {

// A "filename" attribute (any case) of the start tag that ends where, after blanks, line breaks
// and an optional "<![CDATA[", the data begins.
std::optional<Found> XmlName(std::string_view before);

}  // namespace b64pdf::names
