// A name that one reader found in the text before a document, and where it stands there.
#pragma once

#include <cstddef>
#include <string>

namespace b64pdf::names {

struct Found {
    std::size_t at;  // where its header, key or attribute begins in `before`
    std::string name;
};

}  // namespace b64pdf::names
