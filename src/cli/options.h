// The command line of b64pdf-cli, apart from the process it runs in.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stream.h"

namespace b64pdf::cli {

inline constexpr std::string_view kProgramName = "b64pdf-cli";

struct Io {
    TStream& out;       // standard output: the paths written, one a line, or the document of "-o -"
    std::ostream& err;  // failures and usage
    bool errIsTerminal = false;  // err shows on a terminal: a long run draws its progress there
};

// Runs the command line `args` (without the program's name). Exit status: 0 when every file gave
// its document, 1 when any failed, 2 for a usage error.
int Run(const std::vector<std::string>& args, Io& io);

}  // namespace b64pdf::cli
