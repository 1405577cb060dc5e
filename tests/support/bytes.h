// The tests' bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace b64pdf::test {

using Bytes = std::vector<std::uint8_t>;

}  // namespace b64pdf::test
