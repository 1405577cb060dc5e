#include "cli/options.h"

#include <new>
#include <optional>

#include "cli/printable.h"
#include "extract/extract.h"
#include "platform/errors.h"
#include "platform/path.h"

namespace b64pdf::cli {

namespace {

constexpr const char* kName = "b64pdf-cli";

constexpr const char* kUsage =
    "Usage: b64pdf-cli [-0] FILE...\n"
    "       b64pdf-cli -o PATH FILE\n"
    "       b64pdf-cli -a [-0] FILE...\n"
    "       b64pdf-cli -l FILE...\n"
    "Recovers the PDF document held as Base64 text in each FILE (a mail part, an API\n"
    "response, a database dump) and writes it into a new file beside FILE named\n"
    "NAME_hh_nn_ss_zzz_.pdf, printing the path written. When that name is taken, the\n"
    "next millisecond's is used; nothing there is ever opened.\n"
    "\n"
    "  -o, --output PATH  write the document to PATH instead, printing nothing. A file at\n"
    "                     PATH is replaced only once the whole document is written; \"-\",\n"
    "                     a device or a FIFO is written straight\n"
    "  -a, --all          write every document, not only the first: the next ones as\n"
    "                     NAME_hh_nn_ss_zzz_2.pdf, NAME_hh_nn_ss_zzz_3.pdf, ...; each path\n"
    "                     is printed once its file is complete\n"
    "  -l, --list         write nothing; print each document's number, size in bytes and\n"
    "                     the offset in FILE where its Base64 text begins (after \"FILE: \"\n"
    "                     when there are several FILEs)\n"
    "  -0, --null         end each printed path with a NUL byte, not a line break\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "FILE \"-\" is standard input. It, and any FILE that is no regular file (a FIFO,\n"
    "/dev/stdin), has no directory to write beside: it goes only as the one FILE with -o.\n"
    "Control characters in printed names are shown as \\n, \\t, \\r or \\xHH.\n"
    "\n"
    "After a failure nothing of the run remains: no file beside FILE (with -a, the\n"
    "documents complete before it stay), no temporary file, and PATH as it was. A file\n"
    "size limit and a pipe without reader are write failures, not silent ends.\n"
    "\n"
    "Exit status: 0 when every FILE gave its document, 1 when any failed, 2 for a usage\n"
    "error.\n";

struct Options {
    std::vector<std::string> files;
    std::optional<std::string> output;
    bool all = false;
    bool list = false;
    bool null = false;
    bool help = false;
    bool version = false;
};

// The usage error of `o`, if any: "" when it is fine.
std::string UsageError(const Options& o) {
    if (o.files.empty()) return "no FILE given";
    if (o.all && o.list) return "--all and --list go one at a time";
    if ((o.all || o.list) && o.output)
        return std::string(o.all ? "--all" : "--list") + " does not go with -o";
    if (o.list && o.null) return "--null does not go with --list";
    if (o.output && o.files.size() != 1) return "-o takes exactly one FILE";
    if (o.output && o.output->empty()) return "-o needs a PATH";
    if (o.output) return "";
    for (const auto& file : o.files) {
        if (file == kStandardStream)
            return "standard input (\"-\") goes only as the one FILE with -o PATH";
        // --list writes nothing: any FILE will do.
        if (!o.list && IsSpecialFile(file)) {
            std::string error = "\"";
            error.append(Printable(file))
                .append(
                    "\" is no regular file, with no directory to write beside: it needs -o PATH");
            return error;
        }
    }
    return "";
}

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
        } else if (a == "-0" || a == "--null") {
            o.null = true;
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
            error = "unknown option '" + Printable(a) + "'";
            return std::nullopt;
        }
    }
    if (o.help || o.version) return o;
    error = UsageError(o);
    if (!error.empty()) return std::nullopt;
    return o;
}

void Print(TStream& out, const std::string& text) {
    out.WriteBuffer(text.data(), text.size());
}

void Report(Io& io, const std::string& message) {
    io.err << kName << ": " << Printable(message) << '\n' << std::flush;
}

// A path as printed: escaped and on a line of its own, or as it is and ended by NUL (-0).
std::string PathLine(const std::string& path, const Options& options) {
    std::string line = options.null ? path : Printable(path);
    line.push_back(options.null ? '\0' : '\n');
    return line;
}

// The lines of --list for one FILE; `named` when several FILEs are listed.
std::string ListLines(const std::string& file, bool named) {
    const std::string prefix = named ? Printable(file) + ": " : "";
    std::string lines;
    std::size_t number = 0;
    for (const DocumentInfo& d : ListDocuments(file))
        lines += prefix + std::to_string(++number) + " " + std::to_string(d.size) + " " +
                 std::to_string(d.offset) + "\n";
    return lines;
}

// Extracts one file; returns false after reporting its failure.
bool ExtractOne(const std::string& file, const Options& options, Io& io) {
    const ShowMessageFn quiet = [](const std::string&) {};
    const std::optional<std::string>& output = options.output;
    const bool named = options.files.size() > 1;
    try {
        try {
            if (options.list) {
                Print(io.out, ListLines(file, named));
            } else if (options.all) {
                ExtractAllDocuments(NativeFileName(file), [&](const std::string& path) {
                    Print(io.out, PathLine(path, options));
                });
            } else if (output && *output == "-") {
                ExtractDocumentTo(file, io.out, quiet);
            } else if (output) {
                ExtractDocumentTo(file, *output, quiet);
            } else {
                Print(io.out, PathLine(ExtractDocument(NativeFileName(file), quiet), options));
            }
            return true;
        } catch (const ENoDocument&) {
            if (options.list && named) Print(io.out, Printable(file) + ": none\n");
            throw;
        }
    } catch (const EAbort&) {
        return false;
    } catch (const Exception& e) {
        Report(io, DisplayText(e.Message()));
        return false;
    } catch (const std::bad_alloc&) {
        Report(io, DisplayText(EOutOfMemory().Message()));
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
    bool allOk = true;
    for (const auto& file : options->files) allOk = ExtractOne(file, *options, io) && allOk;
    return allOk ? 0 : 1;
}

}  // namespace b64pdf::cli
