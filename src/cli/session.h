// One run of b64pdf-cli over its FILEs.
#pragma once

#include <cstddef>
#include <string>

#include "cli/command_line.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "extract/extract.h"

namespace b64pdf::cli {

// Where a run prints, its progress line and what came of each FILE.
class Session {
  public:
    Session(const CommandLine& line, Io& io);

    // Extracts one FILE; returns false after reporting its failure.
    bool Extract(const std::string& file);
    // With several FILEs and failures among them, the count of each outcome.
    void Summarize();

  private:
    void Print(const std::string& text);
    void Report(const std::string& message);
    // A path as printed: escaped and on a line of its own, or as it is and ended by NUL (-0).
    void PrintPath(const std::string& path);
    void Run(const std::string& file);

    const CommandLine& line_;
    Io& io_;
    ProgressLine progress_;
    ExtractOptions extract_;
    bool named_;  // several FILEs: listings name theirs
    std::size_t gave_ = 0, none_ = 0, failed_ = 0;
};

}  // namespace b64pdf::cli
