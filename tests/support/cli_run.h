// b64pdf-cli's command line run in the test's own process, its output and errors caught.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "support/memory_stream.h"

namespace b64pdf::test {

struct CliResult {
    int status;
    std::string out, err;
};

inline CliResult RunCli(const std::vector<std::string>& args) {
    std::ostringstream err;
    TMemoryStream out;
    cli::Io io{out, err};
    CliResult r;
    r.status = cli::Run(args, io);
    r.out.assign(out.Memory(), out.Memory() + out.DataSize());
    r.err = err.str();
    return r;
}

}  // namespace b64pdf::test
