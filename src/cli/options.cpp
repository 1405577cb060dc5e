#include "cli/options.h"

#include <algorithm>
#include <new>
#include <optional>

#include "cli/printable.h"
#include "cli/progress.h"
#include "extract/extract.h"
#include "platform/errors.h"
#include "platform/path.h"

namespace b64pdf::cli {

namespace {

constexpr const char* kName = "b64pdf-cli";

constexpr const char* kUsage =
    "Usage: b64pdf-cli [-a] [-n] [-d DIR] [-0] [-q] FILE...\n"
    "       b64pdf-cli -o PATH [-q] FILE\n"
    "       b64pdf-cli -l [-q] FILE...\n"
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
    "  -d, --output-dir DIR\n"
    "                     write the new files into DIR, which must exist, instead of beside\n"
    "                     each FILE (standard input's are named stdin_hh_nn_ss_zzz_.pdf)\n"
    "  -n, --keep-names   name each document as the text just before its Base64 does: a\n"
    "                     mail part's filename or name, a JSON \"filename\", \"fileName\" or\n"
    "                     \"name\" of the object that holds it, an XML filename attribute of\n"
    "                     the element that holds it. The name is made safe (its last path\n"
    "                     part, no control characters, no <>:\"/\\|?*, no leading dot or dash,\n"
    "                     no device name such as CON, at most 200 bytes, ending in .pdf); a\n"
    "                     name that is taken gets \" (2)\", \" (3)\", ...; a document without\n"
    "                     one gets the time-stamped name\n"
    "  -l, --list         write nothing; print each document's number, size in bytes, the\n"
    "                     offset in FILE where its Base64 text begins and the name -n would\n"
    "                     give it (\"-\" for none), after \"FILE: \" when there are several\n"
    "  -0, --null         end each printed path with a NUL byte, not a line break\n"
    "  -q, --quiet        draw no progress line (drawn on a terminal after a second)\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "FILE \"-\" is standard input. It, and any FILE that is no regular file (a FIFO,\n"
    "/dev/stdin), has no directory to write beside: it needs -o or -d.\n"
    "Control characters in printed names are shown as \\n, \\t, \\r or \\xHH.\n"
    "\n"
    "After a failure nothing of the run remains: no file beside FILE (with -a, the\n"
    "documents complete before it stay), no temporary file, and PATH as it was. A file\n"
    "size limit and a pipe without reader are write failures, not silent ends.\n"
    "\n"
    "With several FILEs, a run with failures ends by counting the FILEs that gave\n"
    "documents, had none, and failed.\n"
    "\n"
    "Exit status: 0 when every FILE gave its document, 1 when any failed, 2 for a usage\n"
    "error.\n";

struct Options {
    std::vector<std::string> files;
    std::optional<std::string> output;
    std::optional<std::string> directory;
    bool keepNames = false;
    bool quiet = false;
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
    if (o.output && (o.directory || o.keepNames))
        return std::string(o.directory ? "-d" : "-n") + " does not go with -o";
    if (o.list && o.directory) return "-d does not go with --list";
    if (o.output) return "";
    if (o.directory) {
        if (o.directory->empty()) return "-d needs a DIR";
        if (!IsDirectory(*o.directory)) {
            // Built piece by piece: GCC 12 warns of an overlap in "..." + std::string + "...".
            std::string error = "\"";
            error.append(Printable(*o.directory))
                .append("\" is no directory: -d takes one that exists");
            return error;
        }
        if (std::count(o.files.begin(), o.files.end(), kStandardStream) > 1)
            return "standard input (\"-\") goes only once";
        return "";
    }
    for (const auto& file : o.files) {
        if (file == kStandardStream)
            return "standard input (\"-\") goes only with -o PATH or -d DIR";
        // --list writes nothing: any FILE will do.
        if (!o.list && IsSpecialFile(file)) {
            std::string error = "\"";
            error.append(Printable(file))
                .append(
                    "\" is no regular file, with no directory to write beside: it needs -o PATH "
                    "or -d DIR");
            return error;
        }
    }
    return "";
}

// Whether args[i] is the option `shortName` or `longName`, which takes a value (its `what`): as
// "-x VALUE", "-xVALUE", "--long VALUE" or "--long=VALUE". The value goes into `value`, i past
// it; a missing one is told in `error`.
bool ValueOption(const std::vector<std::string>& args, std::size_t& i, std::string_view shortName,
                 std::string_view longName, std::string_view what,
                 std::optional<std::string>& value, std::string& error) {
    const std::string& a = args[i];
    if (a == shortName || a == longName) {
        if (i + 1 == args.size()) {
            error = "option '" + a + "' needs a " + std::string(what);
            return true;
        }
        value = args[++i];
    } else if (a.rfind(std::string(longName) + "=", 0) == 0) {
        value = a.substr(longName.size() + 1);
    } else if (a.rfind(shortName, 0) == 0) {
        value = a.substr(shortName.size());
    } else {
        return false;
    }
    return true;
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
        } else if (a == "-n" || a == "--keep-names") {
            o.keepNames = true;
        } else if (a == "-q" || a == "--quiet") {
            o.quiet = true;
        } else if (ValueOption(args, i, "-d", "--output-dir", "DIR", o.directory, error) ||
                   ValueOption(args, i, "-o", "--output", "PATH", o.output, error)) {
            if (!error.empty()) return std::nullopt;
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

// One run over its FILEs: where it prints, its progress line and what came of each FILE.
class Session {
  public:
    Session(const Options& options, Io& io)
        : options_(options),
          io_(io),
          progress_(io.err, io.errIsTerminal && !options.quiet),
          named_(options.files.size() > 1) {
        if (options.directory) extract_.directory = NativeFileName(*options.directory);
        extract_.senderNames = options.keepNames;
        if (progress_.Shown())
            extract_.progress = [this](std::int64_t read, std::int64_t size) {
                progress_.Read(read, size);
            };
    }

    // Extracts one FILE; returns false after reporting its failure.
    bool Extract(const std::string& file);
    // With several FILEs and failures among them, the count of each outcome.
    void Summarize();

  private:
    void Print(const std::string& text) {
        progress_.Clear();
        io_.out.WriteBuffer(text.data(), text.size());
    }
    void Report(const std::string& message) {
        progress_.Clear();
        io_.err << kName << ": " << Printable(message) << '\n' << std::flush;
    }
    // A path as printed: escaped and on a line of its own, or as it is and ended by NUL (-0).
    void PrintPath(const std::string& path) {
        std::string line = options_.null ? path : Printable(path);
        line.push_back(options_.null ? '\0' : '\n');
        Print(line);
    }
    void Run(const std::string& file);

    const Options& options_;
    Io& io_;
    ProgressLine progress_;
    ExtractOptions extract_;
    bool named_;  // several FILEs: listings name theirs
    std::size_t gave_ = 0, none_ = 0, failed_ = 0;
};

void Session::Run(const std::string& file) {
    const ShowMessageFn quiet = [](const std::string&) {};
    // Standard input keeps its name; a file is named as the system spells it.
    const std::string source = file == kStandardStream ? file : NativeFileName(file);
    const std::optional<std::string>& output = options_.output;
    if (options_.list) {
        const std::string prefix = named_ ? Printable(file) + ": " : "";
        std::size_t number = 0;
        ListDocuments(
            file,
            [&](const DocumentInfo& d) {
                Print(prefix + std::to_string(++number) + " " + std::to_string(d.size) + " " +
                      std::to_string(d.offset) + " " +
                      (d.name.empty() ? "-" : Printable(d.name)) + "\n");
            },
            extract_);
    } else if (options_.all) {
        ExtractAllDocuments(
            source,
            [&](const std::string& path) {
                progress_.Written();
                PrintPath(path);
            },
            extract_);
    } else if (output && *output == "-") {
        ExtractDocumentTo(file, io_.out, quiet, extract_);
    } else if (output) {
        ExtractDocumentTo(file, *output, quiet, extract_);
    } else {
        const std::string path = ExtractDocument(source, quiet, extract_);
        progress_.Written();
        PrintPath(path);
    }
}

bool Session::Extract(const std::string& file) {
    progress_.File(file == kStandardStream ? std::string("standard input") : Printable(file));
    try {
        Run(file);
        ++gave_;
        return true;
    } catch (const ENoDocument& e) {
        if (options_.list && named_) Print(Printable(file) + ": none\n");
        Report(DisplayText(e.Message()));
        ++none_;
        return false;
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        Report(DisplayText(e.Message()));
    } catch (const std::bad_alloc&) {
        Report(DisplayText(EOutOfMemory().Message()));
    }
    ++failed_;
    return false;
}

void Session::Summarize() {
    progress_.Clear();
    if (!named_ || (none_ == 0 && failed_ == 0)) return;
    const auto files = [](std::size_t n) {
        return std::to_string(n) + (n == 1 ? " file" : " files");
    };
    io_.err << kName << ": " << files(gave_) << " gave documents, " << none_ << " had none, "
            << failed_ << " failed\n"
            << std::flush;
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
            const std::string text = options->help
                                         ? std::string(kUsage)
                                         : std::string(kName) + " " + B64PDF_VERSION + "\n";
            io.out.WriteBuffer(text.data(), text.size());
            return 0;
        } catch (const Exception& e) {
            io.err << kName << ": " << Printable(DisplayText(e.Message())) << '\n' << std::flush;
            return 1;
        }
    }
    Session session(*options, io);
    bool allOk = true;
    for (const auto& file : options->files) allOk = session.Extract(file) && allOk;
    session.Summarize();
    return allOk ? 0 : 1;
}

}  // namespace b64pdf::cli
