// b64pdf-cli's arguments read by the option table, and their usage errors.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/option_table.h"

namespace b64pdf::cli {

// A command line that makes sense: its mode takes every option given.
struct CommandLine {
    Mode mode = Mode::Beside;
    std::vector<std::string> files;
    std::string output;     // -o's PATH; "-" is standard output
    std::string directory;  // -d's DIR; empty: none
    bool keepNames = false;
    bool null = false;
    bool quiet = false;
    bool help = false;     // show the usage text and run nothing
    bool version = false;  // show the version and run nothing
};

// Reads `args` (without the program's name); on a usage error returns none and its text in
// `error`. With --help or --version no other check is made.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error);

}  // namespace b64pdf::cli
