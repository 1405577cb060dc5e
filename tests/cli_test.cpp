#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <set>
#include <sstream>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

#include "cli/command_line.h"
#include "cli/option_table.h"
#include "cli/options.h"
#include "extract/pass/sizes.h"
#include "support/cli_run.h"
#include "support/preamble.h"

namespace b64pdf {
namespace {

using Result = test::CliResult;
using test::RunCli;

// Standard output as the run holds it: written where it stands, never cut back.
constexpr test::StreamScript kStandardOutput{.cutBack = false};

// The first two lines that a run printed.
std::pair<std::string, std::string> TwoLines(const std::string& printed) {
    std::istringstream lines(printed);
    std::pair<std::string, std::string> two;
    std::getline(lines, two.first);
    std::getline(lines, two.second);
    return two;
}

TEST(Cli, ExtractsEachFileAndPrintsWhereItWent) {
    TempDir dir;
    const Bytes a = test::MakeDocument(300, 1), b = test::MakeDocument(700, 2);
    test::WriteFile(dir / "a.b64", test::EncodeBase64(a));
    test::WriteFile(dir / "b.txt", test::WrapLines(test::EncodeBase64(b), 64, "\n"));
    const Result r = RunCli({Utf8(dir / "a.b64"), Utf8(dir / "b.txt")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const auto [first, second] = TwoLines(r.out);
    EXPECT_EQ(test::ReadFile(test::FromUtf8(first)), a);
    EXPECT_EQ(test::ReadFile(test::FromUtf8(second)), b);
    EXPECT_EQ(Utf8(test::FromUtf8(second).parent_path()), Utf8(dir.Path()));
}

// A FILE typed with "/" (as a Unix-style shell on Windows passes it): the output lands beside
// the source, not in a file named after the directory.
TEST(Cli, APathTypedWithSlashesGetsItsOutputBesideTheSource) {
    TempDir dir;
    const Bytes a = test::MakeDocument(300, 5);
    test::WriteFile(dir / "scan.b64", test::EncodeBase64(a));
    std::string typed = Utf8(dir / "scan.b64");
    std::replace(typed.begin(), typed.end(), '\\', '/');
    const Result r = RunCli({typed});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    const fs::path output = test::FromUtf8(r.out.substr(0, r.out.size() - 1));
    EXPECT_TRUE(fs::equivalent(output.parent_path(), dir.Path())) << r.out;
    EXPECT_EQ(test::ReadFile(output), a);
    EXPECT_EQ(dir.Files().size(), 2u);
}

// FILEs whose names differ only in their extensions, each done within a millisecond: every
// FILE gets a name of its own, and every output keeps its document.
TEST(Cli, FilesOfOneRunNeverShareAName) {
    TempDir dir;
    std::vector<std::string> args;
    std::vector<Bytes> documents;
    for (std::uint32_t i = 0; i < 10; ++i) {
        documents.push_back(test::MakeDocument(100, 40 + i));
        const fs::path source = dir / ("scan." + std::to_string(i));
        test::WriteFile(source, test::EncodeBase64(documents.back()));
        args.push_back(Utf8(source));
    }
    const Result r = RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::set<std::string> names;
    for (const auto& document : documents) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_TRUE(names.insert(line).second) << line << " printed twice";
        EXPECT_EQ(test::ReadFile(test::FromUtf8(line)), document) << line;
    }
}

TEST(Cli, GoesOnAfterAFailureAndExitsWithOne) {
    TempDir dir;
    const Bytes a = test::MakeDocument(300, 3);
    test::WriteFile(dir / "a.b64", test::EncodeBase64(a));
    const std::string missing = Utf8(dir / "missing.b64");
    const Result r = RunCli({missing, Utf8(dir / "a.b64")});
    EXPECT_EQ(r.status, 1);
    // The failure's message with its full stop, then the next file's output path.
    EXPECT_EQ(r.err.rfind("b64pdf-cli: Cannot open file \"" + ExpandFileName(missing) + "\". ", 0),
              0u)
        << r.err;
    // Several FILEs with a failure among them: the run ends by counting what came of each.
    const std::string summary = "b64pdf-cli: 1 file gave documents, 0 had none, 1 failed\n";
    ASSERT_GT(r.err.size(), summary.size());
    EXPECT_EQ(r.err.substr(r.err.size() - summary.size() - 2), ".\n" + summary);
    EXPECT_NE(r.out.find(Utf8(dir.Path())), std::string::npos);
}

TEST(Cli, OutputOptionWritesToThePathGivenOrToStandardOutput) {
    TempDir dir;
    const Bytes a = test::MakeDocument(3000, 4);
    test::WriteFile(dir / "a.b64", test::EncodeBase64(a));
    const std::string target = Utf8(dir / "chosen.pdf");
    // The user named the path: nothing is printed.
    Result r = RunCli({"-o", target, Utf8(dir / "a.b64")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(test::ReadFile(dir / "chosen.pdf"), a);

    // A PATH typed with "/" (as a Unix-style shell on Windows passes it) lands where it names.
    std::string typed = Utf8(dir / "typed.pdf");
    std::replace(typed.begin(), typed.end(), '\\', '/');
    r = RunCli({"-o", typed, Utf8(dir / "a.b64")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::ReadFile(dir / "typed.pdf"), a);

    r = RunCli({"--output=-", Utf8(dir / "a.b64")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(test::ToBytes(r.out), a);
}

// The ways of opening the source that the run's first write to standard output finds: whether
// another open can read it, and whether an open alone is refused (the run still holds it).
struct SourceProbe {
    explicit SourceProbe(const std::string& source) {
        out.onWrite = [this, source](std::string_view) {
            if (!readerSaw.empty()) return;
            const auto tried = [&](TFileStream::Mode mode) {
                return test::FailureOf<EFOpenError>([&] { TFileStream other(source, mode); });
            };
            readerSaw = tried(TFileStream::Mode::OpenRead);
            aloneSaw = tried(TFileStream::Mode::OpenReadAlone);
        };
    }
    test::ScriptedStream out{kStandardOutput};
    std::string readerSaw, aloneSaw;
};

// The run shares its source with other readers, while it writes a document and while it lists
// one; a program that wants the file alone is kept out meanwhile.
TEST(Cli, OthersMayReadTheSourceWhileTheRunHoldsIt) {
    TempDir dir;
    const std::string source = Utf8(dir / "a.b64");
    test::WriteEncoded(dir / "a.b64", test::MakeDocument(3000, 9));
    const std::string heldFailure =
        "Cannot open file \"" + ExpandFileName(source) + "\". " + SysErrorMessage(test::kHeld);
    for (const char* option : {"--output=-", "--list"}) {
        SCOPED_TRACE(option);
        SourceProbe probe(source);
        std::ostringstream err;
        cli::Io io{probe.out, err};
        EXPECT_EQ(cli::Run({option, source}, io), 0) << err.str();
        EXPECT_EQ(probe.readerSaw, "no failure");
        EXPECT_EQ(probe.aloneSaw, heldFailure);
    }
}

// Each usage error that --help, the man page and the README list, in their order.
TEST(Cli, UsageErrorsExitWithTwo) {
    TempDir dir;
    test::WriteFile(dir / "a", test::EncodeBase64(test::MakeDocument(100, 8)));
    const std::string a = Utf8(dir / "a");
    const std::string missing = Utf8(dir / "missing");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "no FILE given"},
        {{"--bogus", a}, "unknown option '--bogus'"},
        {{"-o"}, "option '-o' needs a PATH"},
        {{"-o", "", a}, "-o needs a PATH"},
        {{"-o", "out.pdf", a, a}, "-o takes exactly one FILE"},
        {{"-a", "-l", a}, "--all and --list go one at a time"},
        {{"--all", "-o", "out.pdf", a}, "--all does not go with -o"},
        {{"--list", "-o", "out.pdf", a}, "--list does not go with -o"},
        {{"-0", "--list", a}, "--null does not go with --list"},
        {{"-d"}, "option '-d' needs a DIR"},
        {{"-d", "", a}, "-d needs a DIR"},
        {{"-d", missing, a}, "\"" + missing + "\" is no directory: -d takes one that exists"},
        {{"-d", a, a}, "\"" + a + "\" is no directory: -d takes one that exists"},
        {{"-d", Utf8(dir.Path()), "-o", "out.pdf", a}, "-d does not go with -o"},
        {{"-n", "-o", "out.pdf", a}, "-n does not go with -o"},
        {{"-l", "-d", Utf8(dir.Path()), a}, "-d does not go with --list"},
        {{"-d", Utf8(dir.Path()), "-", "-"}, "standard input (\"-\") goes only once"},
        {{"-"}, "standard input (\"-\") goes only with -o PATH or -d DIR"},
        {{a, "-"}, "standard input (\"-\") goes only with -o PATH or -d DIR"},
        {{"--list", "-"}, "standard input (\"-\") goes only with -o PATH or -d DIR"},
#ifndef _WIN32
        {{"/dev/null"},
         "\"/dev/null\" is no regular file, with no directory to write beside: it needs -o PATH "
         "or -d DIR"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Result r = RunCli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("b64pdf-cli: ") + c.message +
                             "\nTry 'b64pdf-cli --help' for more information.\n");
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"a"});
}

// The ways to spell option `o` on a command line, `value` given where it takes one: "--long",
// "-x", and "--long VALUE", "--long=VALUE", "-x VALUE", "-xVALUE".
std::vector<std::vector<std::string>> Spellings(const cli::OptionEntry& o,
                                                const std::string& value) {
    const std::string longName = "--" + std::string(o.longName);
    const std::string shortName = o.shortName == '\0' ? "" : std::string{'-', o.shortName};
    std::vector<std::vector<std::string>> ways;
    if (o.value.empty()) {
        ways.push_back({longName});
        if (!shortName.empty()) ways.push_back({shortName});
        return ways;
    }
    ways.push_back({longName, value});
    ways.push_back({longName + "=" + value});
    if (!shortName.empty()) {
        ways.push_back({shortName, value});
        ways.push_back({shortName + value});
    }
    return ways;
}

// A source with a document, and the places its options name.
struct ModeFixture {
    TempDir dir;
    std::string source, outputPath, directory;

    ModeFixture() {
        test::WriteEncoded(dir / "a.b64", test::MakeDocument(200, 60));
        fs::create_directory(dir / "out");
        source = Utf8(dir / "a.b64");
        outputPath = Utf8(dir / "chosen.pdf");
        directory = Utf8(dir / "out");
    }
    std::string ValueOf(const cli::OptionEntry& o) const {
        return o.id == cli::Option::Output ? outputPath : directory;
    }
    // The command line that chooses mode `m` (nothing for the default one), then `tail`.
    std::vector<std::string> InMode(cli::Mode m, const std::vector<std::string>& tail) const {
        std::vector<std::string> args;
        if (const cli::OptionEntry* chooser = cli::ChooserOf(m))
            args = Spellings(*chooser, ValueOf(*chooser)).front();
        args.insert(args.end(), tail.begin(), tail.end());
        args.push_back(source);
        return args;
    }
};

// The words of a usage error's message.
std::set<std::string> UsageWords(const std::string& err) {
    const std::string head = "b64pdf-cli: ";
    const std::string tail = "\nTry 'b64pdf-cli --help' for more information.\n";
    if (err.rfind(head, 0) != 0 || err.size() < head.size() + tail.size() ||
        err.compare(err.size() - tail.size(), tail.size(), tail) != 0)
        return {};
    std::istringstream message(err.substr(head.size(), err.size() - head.size() - tail.size()));
    std::set<std::string> words;
    for (std::string word; message >> word;) words.insert(word);
    return words;
}

// Each option that a mode does not take, in each of its spellings, is a usage error that names
// it and the option of the mode; nothing is written.
TEST(Cli, EachModeRefusesTheOptionsItDoesNotTake) {
    const ModeFixture f;
    std::size_t refused = 0;
    for (const cli::Mode m : cli::kModes) {
        for (const auto& o : cli::kOptions) {
            const cli::OptionEntry* chooser = cli::ChooserOf(m);
            // An option that chooses a mode leaves the default one.
            if (cli::Takes(m, o) || (chooser == nullptr && o.chooses)) continue;
            ASSERT_NE(chooser, nullptr) << "the default mode refuses --" << o.longName;
            for (const auto& spelled : Spellings(o, f.ValueOf(o))) {
                const auto args = f.InMode(m, spelled);
                SCOPED_TRACE(testing::PrintToString(args));
                const Result r = RunCli(args);
                EXPECT_EQ(r.status, 2);
                EXPECT_EQ(r.out, "");
                const std::set<std::string> words = UsageWords(r.err);
                EXPECT_EQ(words.count(std::string(o.named)), 1u) << r.err;
                EXPECT_EQ(words.count(std::string(chooser->named)), 1u) << r.err;
                ++refused;
            }
        }
    }
    EXPECT_GT(refused, 0u);
    EXPECT_EQ(f.dir.Files(), (std::vector<std::string>{"a.b64", "out"}));
    EXPECT_TRUE(fs::is_empty(f.dir / "out"));
}

// Each option that a mode takes, in each of its spellings, runs.
TEST(Cli, EachModeTakesItsOptionsInEverySpelling) {
    const ModeFixture f;
    for (const cli::Mode m : cli::kModes) {
        for (const auto& o : cli::kOptions) {
            if (!cli::Takes(m, o)) continue;
            for (const auto& spelled : Spellings(o, f.ValueOf(o))) {
                // The mode's own option stands alone.
                const auto args = cli::ChooserOf(m) == &o ? f.InMode(cli::Mode::Beside, spelled)
                                                          : f.InMode(m, spelled);
                SCOPED_TRACE(testing::PrintToString(args));
                const Result r = RunCli(args);
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_EQ(r.err, "");
            }
        }
    }
}

// The command lines that --help shows run, with and without their optional parts, PATH, DIR
// and FILE given; together they show every mode.
TEST(Cli, EachUsageLineOfHelpRuns) {
    const ModeFixture f;
    const auto arguments = [&](const std::string& shown) {
        std::istringstream words(shown);
        std::vector<std::string> args;
        for (std::string word; words >> word;) {
            if (word == "PATH") word = f.outputPath;
            if (word == "DIR") word = f.directory;
            if (word == "FILE...") args.push_back(f.source);
            if (word == "FILE" || word == "FILE...") word = f.source;
            args.push_back(word);
        }
        return args;
    };
    const std::string help = RunCli({"--help"}).out;
    std::istringstream lines(help);
    std::set<cli::Mode> shown;
    for (std::string line; std::getline(lines, line);) {
        const std::string lead = shown.empty() ? "Usage: b64pdf-cli " : "       b64pdf-cli ";
        if (line.rfind(lead, 0) != 0) break;
        const std::string usage = line.substr(lead.size());
        std::string full = usage;
        std::erase_if(full, [](char c) { return c == '[' || c == ']'; });
        // The usage line without its optional parts, "[...]".
        std::string bare;
        for (std::size_t i = 0; i < usage.size(); ++i) {
            if (usage[i] != '[') {
                bare += usage[i];
                continue;
            }
            i = usage.find(']', i);
            if (i == std::string::npos) break;
        }
        for (const auto& args : {arguments(full), arguments(bare)}) {
            SCOPED_TRACE(testing::PrintToString(args));
            std::string error;
            const auto parsed = cli::ParseCommandLine(args, error);
            ASSERT_TRUE(parsed) << error;
            shown.insert(parsed->mode);
            EXPECT_EQ(RunCli(args).status, 0);
        }
    }
    EXPECT_EQ(shown, std::set<cli::Mode>(cli::kModes.begin(), cli::kModes.end())) << help;
}

// Every option of the table is described in --help, under its spellings.
TEST(Cli, HelpDescribesEveryOption) {
    const std::string help = RunCli({"--help"}).out;
    // Its lines with their indents taken out.
    std::string flowing;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);)
        flowing += line.substr(std::min(line.find_first_not_of(' '), line.size())) + "\n";
    for (const auto& o : cli::kOptions) {
        SCOPED_TRACE(o.longName);
        std::string spellings = "--" + std::string(o.longName);
        if (!o.value.empty()) spellings += " " + std::string(o.value);
        spellings =
            (o.shortName == '\0' ? "    " : std::string{'-', o.shortName} + ", ") + spellings;
        EXPECT_NE(help.find("\n  " + spellings), std::string::npos) << spellings;
        EXPECT_NE(flowing.find(std::string(o.help) + "\n"), std::string::npos) << o.help;
    }
}

// Every document of a source, and the list of them, in the order of the source.
TEST(Cli, AllAndList) {
    TempDir dir;
    const Bytes a = test::MakeDocument(300, 6), b = test::MakeDocument(5000, 7);
    const std::string encA = test::EncodeBase64(a), encB = test::EncodeBase64(b);
    const std::string text = "--sep\r\n\r\n" + encA + "\r\n--sep\r\n\r\n" + encB + "\r\n--sep--";
    test::WriteFile(dir / "two.eml", text);

    Result r = RunCli({"--list", Utf8(dir / "two.eml")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1 " + std::to_string(a.size()) + " " + std::to_string(text.find(encA)) +
                         " -\n2 " + std::to_string(b.size()) + " " +
                         std::to_string(text.find(encB)) + " -\n");
    EXPECT_EQ(dir.Files().size(), 1u);

    r = RunCli({"-a", Utf8(dir / "two.eml")});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto [first, second] = TwoLines(r.out);
    EXPECT_EQ(test::ReadFile(test::FromUtf8(first)), a);
    EXPECT_EQ(test::ReadFile(test::FromUtf8(second)), b);
    EXPECT_EQ(second, first.substr(0, first.size() - 4) + "2.pdf");

    // None: exit status 1 and no file.
    test::WriteFile(dir / "none.txt", "no document here");
    for (const char* option : {"--list", "--all"}) {
        r = RunCli({option, Utf8(dir / "none.txt")});
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_EQ(r.out, "") << option;
    }
    EXPECT_EQ(dir.Files().size(), 4u);
}

// With several FILEs, --list names the FILE on each line, and a FILE without documents too.
TEST(Cli, ListingSeveralFilesNamesEach) {
    TempDir dir;
    const Bytes a = test::MakeDocument(300, 9);
    test::WriteFile(dir / "a.b64", test::EncodeBase64(a));
    test::WriteFile(dir / "none.txt", "no document here");
    const std::string pathA = Utf8(dir / "a.b64"), none = Utf8(dir / "none.txt");
    const Result r = RunCli({"--list", pathA, none, pathA});
    EXPECT_EQ(r.status, 1);
    const std::string line = pathA + ": 1 " + std::to_string(a.size()) + " 0 -\n";
    EXPECT_EQ(r.out, line + none + ": none\n" + line);
    EXPECT_EQ(r.err, "b64pdf-cli: No PDF document found in \"" + ExpandFileName(none) +
                         "\"\nb64pdf-cli: 2 files gave documents, 1 had none, 0 failed\n");
}

TEST(Cli, AllPrintsEachPathOnceItsFileIsComplete) {
    TempDir dir;
    std::vector<Bytes> documents;
    std::string text;
    for (std::uint32_t i = 0; i < 3; ++i) {
        documents.push_back(test::MakeDocument(2000 + 500 * i, 50 + i));
        text += test::EncodeBase64(documents.back()) + "\r\n--sep\r\n";
    }
    test::WriteFile(dir / "three.eml", text);
    // At each path printed, the file is whole and the next one is not begun yet.
    std::size_t printed = 0;
    test::ScriptedStream out(kStandardOutput);
    out.onWrite = [&](std::string_view line) {
        const fs::path path = test::FromUtf8(line.substr(0, line.size() - 1));
        EXPECT_EQ(test::ReadFile(path), documents.at(printed)) << line;
        const std::string name = Utf8(path);
        const std::string next =
            name.substr(0, name.find("_.pdf") + 2) + std::to_string(printed + 2) + ".pdf";
        EXPECT_FALSE(fs::exists(test::FromUtf8(next))) << next;
        ++printed;
    };
    std::ostringstream err;
    cli::Io io{out, err};
    EXPECT_EQ(cli::Run({"--all", Utf8(dir / "three.eml")}, io), 0) << err.str();
    EXPECT_EQ(printed, 3u);
}

#ifndef _WIN32
// Standard output that other threads may wait on until it holds a number of lines.
struct LineWatch {
    LineWatch() {
        out.onWrite = [this](std::string_view bytes) {
            std::lock_guard lock(mutex);
            text.append(bytes);
            changed.notify_all();
        };
    }
    bool WaitForLines(std::size_t lines, std::chrono::seconds limit) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] {
            return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines;
        });
    }

    test::ScriptedStream out{kStandardOutput};
    std::mutex mutex;
    std::condition_variable changed;
    std::string text;
};

// POSIX: --list prints each document as soon as it is found: from a FIFO, the first line comes
// before the second document is even written.
TEST(Cli, ListPrintsEachDocumentAsItIsFound) {
    TempDir dir;
    const fs::path fifo = dir / "documents";
    ASSERT_EQ(mkfifo(Utf8(fifo).c_str(), 0600), 0);
    const Bytes a = test::MakeDocument(300, 11), b = test::MakeDocument(400, 12);
    LineWatch watch;
    bool firstBeforeSecond = false;
    std::thread feeder([&] {
        const int fd = open(Utf8(fifo).c_str(), O_WRONLY);
        if (fd < 0) return;
        const auto put = [fd](const std::string& text) {
            for (std::size_t done = 0; done < text.size();) {
                const ssize_t n = write(fd, text.data() + done, text.size() - done);
                if (n <= 0) return;
                done += static_cast<std::size_t>(n);
            }
        };
        // The first document, then text enough that the reads before the second one end.
        put(test::EncodeBase64(a) + "\n" + std::string(2 * bufferSizes.chunk, '.'));
        firstBeforeSecond = watch.WaitForLines(1, std::chrono::seconds(20));
        put("\n" + test::EncodeBase64(b) + "\n");
        close(fd);
    });
    std::ostringstream err;
    cli::Io io{watch.out, err};
    const int status = cli::Run({"--list", Utf8(fifo)}, io);
    feeder.join();
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_TRUE(firstBeforeSecond);
    const std::string text = watch.text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

// POSIX: a name may hold a line break or a terminal's escape codes. Printed, each control
// character is escaped, in paths and in messages; with -0 a path is printed as it is, ended by
// NUL, for xargs -0.
TEST(Cli, ControlCharactersInNamesArePrintedEscaped) {
    TempDir dir;
    const Bytes a = test::MakeDocument(300, 10);
    test::WriteFile(dir / "x\ny\x1b[31m.b64", test::EncodeBase64(a));
    const std::string source = Utf8(dir / "x\ny\x1b[31m.b64");
    Result r = RunCli({source});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string escaped = Utf8(dir.Path()) + "/x\\ny\\x1B[31m_";
    EXPECT_EQ(r.out.rfind(escaped, 0), 0u) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);

    r = RunCli({"-0", source, "--null", source});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\0'), 2) << r.out;
    const std::string first = r.out.substr(0, r.out.find('\0'));
    EXPECT_EQ(first.rfind(Utf8(dir / "x\ny\x1b[31m_"), 0), 0u);
    EXPECT_EQ(test::ReadFile(test::FromUtf8(first)), a);

    r = RunCli({Utf8(dir / "gone\r.b64")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("/gone\\r.b64\""), std::string::npos) << r.err;
    r = RunCli({Utf8(dir / "gone\xc2\x9b.b64")});
    EXPECT_NE(r.err.find("/gone\\xC2\\x9B.b64\""), std::string::npos) << r.err;
}
#endif

// Memory refused by the standard library (std::bad_alloc) is the "Out of memory" failure.
TEST(Cli, MemoryRefusedAnywhereIsOutOfMemory) {
    TempDir dir;
    test::WriteFile(dir / "a.b64", test::EncodeBase64(test::MakeDocument(300, 11)));
    for (const bool toOutput : {true, false}) {
        std::ostringstream err;
        test::ScriptedStream out(kStandardOutput);
        out.onWrite = [](std::string_view) { throw std::bad_alloc(); };
        cli::Io io{out, err};
        std::vector<std::string> args = {Utf8(dir / "a.b64")};
        if (toOutput) args.insert(args.begin(), {"-o", "-"});
        EXPECT_EQ(cli::Run(args, io), 1);
        EXPECT_EQ(err.str(), "b64pdf-cli: Out of memory.\n");
    }
}

TEST(Cli, HelpAndVersion) {
    Result r = RunCli({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: b64pdf-cli"), std::string::npos);
    r = RunCli({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("b64pdf-cli ") + B64PDF_VERSION + "\n");
}

}  // namespace
}  // namespace b64pdf
