#include "cli/options.h"

#include <optional>

#include "extract/extract.h"
#include "platform/errors.h"
#include "platform/path.h"

namespace b64pdf::cli {

namespace {

constexpr const char* kName = "b64pdf-cli";

constexpr const char* kUsage =
    "Usage: b64pdf-cli [-o PATH | -a | -l] FILE...\n"
    "Recovers the PDF document held as Base64 text in each FILE (a mail part, an API\n"
    "response, a database dump) and writes it beside FILE as NAME_hh_nn_ss_zzz_.pdf,\n"
    "printing the path written. FILE \"-\" is standard input (with -o only).\n"
    "\n"
    "  -o, --output PATH  write the document to PATH instead (one FILE only), printing\n"
    "                     nothing; \"-\" writes it to standard output\n"
    "  -a, --all          write every document, not only the first: the next ones as\n"
    "                     NAME_hh_nn_ss_zzz_2.pdf, NAME_hh_nn_ss_zzz_3.pdf, ...\n"
    "  -l, --list         write nothing; print each document's number, size in bytes and\n"
    "                     the offset in FILE where its Base64 text begins\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "Exit status: 0 when every FILE gave its document, 1 when any failed, 2 for a usage error.\n";

struct Options {
    std::vector<std::string> files;
    std::optional<std::string> output;
    bool all = false;
    bool list = false;
    bool help = false;
    bool version = false;
};

// Parses `args`; on a usage error returns its text in `error`.
std::optional<Options> Parse(const std::vector<std::string>& args, std::string& error) {
    Options o;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a == "-" || a.empty() || a[0] != '-') {
            o.files.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "-a" || a == "--all") {
            o.all = true;
        } else if (a == "-l" || a == "--list") {
            o.list = true;
        } else if (a == "-o" || a == "--output") {
            if (i + 1 == args.size()) {
                error = "option '" + a + "' needs a PATH";
                return std::nullopt;
            }
            o.output = args[++i];
        } else if (a.rfind("--output=", 0) == 0) {
            o.output = a.substr(9);
        } else if (a.rfind("-o", 0) == 0) {
            o.output = a.substr(2);
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    if (o.help || o.version) return o;
    if (o.files.empty()) {
        error = "no FILE given";
        return std::nullopt;
    }
    if ((o.all || o.list) && (o.output || o.files.front() == kStandardStream)) {
        error = std::string(o.all ? "--all" : "--list") + " goes with neither -o nor \"-\"";
        return std::nullopt;
    }
    if (o.all && o.list) {
        error = "--all and --list go one at a time";
        return std::nullopt;
    }
    if (o.output && o.files.size() != 1) {
        error = "-o takes exactly one FILE";
        return std::nullopt;
    }
    if (o.output && o.output->empty()) {
        error = "-o needs a PATH";
        return std::nullopt;
    }
    if (!o.output && o.files.front() == kStandardStream) {
        error = "standard input (\"-\") needs -o PATH: it has no directory to write beside";
        return std::nullopt;
    }
    return o;
}

void Print(TStream& out, const std::string& text) {
    out.WriteBuffer(text.data(), text.size());
}

void Report(Io& io, const std::string& message) {
    io.err << kName << ": " << message << '\n' << std::flush;
}

// Extracts one file; returns false after reporting its failure.
bool ExtractOne(const std::string& file, const Options& options, OutputNames& taken, Io& io) {
    const ShowMessageFn quiet = [](const std::string&) {};
    const std::optional<std::string>& output = options.output;
    try {
        if (options.list) {
            std::string lines;
            std::size_t number = 0;
            for (const SourceDocument& d : ListDocuments(file))
                lines += std::to_string(++number) + " " + std::to_string(d.size) + " " +
                         std::to_string(d.offset) + "\n";
            Print(io.out, lines);
        } else if (options.all) {
            std::string lines;
            for (const std::string& path : ExtractAllDocuments(NativeFileName(file), &taken))
                lines += path + "\n";
            Print(io.out, lines);
        } else if (output && *output == "-") {
            ExtractDocumentTo(file, io.out, quiet);
        } else if (output) {
            ExtractDocumentTo(file, *output, quiet);
        } else {
            Print(io.out, ExtractDocument(NativeFileName(file), quiet, &taken) + "\n");
        }
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (const Exception& e) {
        Report(io, DisplayText(e.Message()));
        return false;
    }
}

}  // namespace

int Run(const std::vector<std::string>& args, Io& io) {
    std::string error;
    const auto options = Parse(args, error);
    if (!options) {
        io.err << kName << ": " << error << "\nTry 'b64pdf-cli --help' for more information.\n";
        return 2;
    }
    if (options->help || options->version) {
        try {
            Print(io.out, options->help ? std::string(kUsage)
                                        : std::string(kName) + " " + B64PDF_VERSION + "\n");
            return 0;
        } catch (const Exception& e) {
            Report(io, DisplayText(e.Message()));
            return 1;
        }
    }
    OutputNames taken;
    bool allOk = true;
    for (const auto& file : options->files) allOk = ExtractOne(file, *options, taken, io) && allOk;
    return allOk ? 0 : 1;
}

}  // namespace b64pdf::cli
