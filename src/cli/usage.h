// The text of b64pdf-cli --help.
#pragma once

#include <string>

namespace b64pdf::cli {

// The usage text, its options made from the option table.
std::string UsageText();

}  // namespace b64pdf::cli
