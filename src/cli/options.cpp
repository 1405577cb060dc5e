/*
 * Turns the argument list into an exit status: a usage error or an information request ends the
 * run straight after parsing, otherwise one Session takes the files in order and then sums them
 * up.
 */
#include "cli/options.h"

#include "cli/command_line.h"
#include "cli/printable.h"
#include "cli/session.h"
#include "cli/usage.h"
#include "platform/errors.h"

namespace b64pdf::cli {

namespace {

// --help or --version: their text on standard output.
int Show(const CommandLine& line, Io& io) {
    try {
        const std::string text =
            line.help ? UsageText() : std::string(kProgramName) + " " + B64PDF_VERSION + "\n";
        io.out.WriteBuffer(text.data(), text.size());
        return 0;
    } catch (const Exception& e) {
        io.err << kProgramName << ": " << Printable(DisplayText(e.Message())) << '\n' << std::flush;
        return 1;
    }
}

}  // namespace

int Run(const std::vector<std::string>& args, Io& io) {
    std::string error;
    const auto line = ParseCommandLine(args, error);
    if (!line) {
        io.err << kProgramName << ": " << error
               << "\nTry 'b64pdf-cli --help' for more information.\n";
        return 2;
    }
    if (line->help || line->version) return Show(*line, io);
    Session session(*line, io);
    bool allOk = true;
    // Extract stands left of && so that it runs even when an earlier file failed; the other way
    // round, the first failure would skip the files after it.
    for (const auto& file : line->files) allOk = session.Extract(file) && allOk;
    session.Summarize();
    return allOk ? 0 : 1;
}

}  // namespace b64pdf::cli
