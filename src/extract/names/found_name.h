// A name that one reader found in the text before a document, and where it stands there.
#pragma once

#include <cstdint>
#include <string>

namespace b64pdf::names {

struct Found {
    std::uint64_t at;  // where its header, key or attribute begins in `before`
    std::string name;
};

}  // namespace b64pdf::names
