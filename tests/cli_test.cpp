#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "cli/options.h"
#include "platform/path.h"
#include "support/fixtures.h"

namespace b64pdf {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TempDir;
using test::Utf8;

struct Result {
    int status;
    std::string out, err;
};

Result RunCli(const std::vector<std::string>& args) {
    std::ostringstream err;
    TMemoryStream out;
    cli::Io io{out, err};
    Result r;
    r.status = cli::Run(args, io);
    r.out.assign(out.Memory(), out.Memory() + out.DataSize());
    r.err = err.str();
    return r;
}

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
    EXPECT_EQ(r.err.substr(r.err.size() - 2), ".\n");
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

    r = RunCli({"--output=-", Utf8(dir / "a.b64")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(test::ToBytes(r.out), a);
}

TEST(Cli, UsageErrorsExitWithTwo) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {},
             {"--bogus", "x"},
             {"-o"},
             {"-o", "out.pdf", "a", "b"},
             {"-o", "", "a"},
             {"-"},  // standard input has no directory to write beside
             {"--all", "-o", "out.pdf", "a"},
             {"--list", "-"},
             {"-a", "-l", "a"},
         }) {
        const Result r = RunCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("b64pdf-cli: ", 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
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
                         "\n2 " + std::to_string(b.size()) + " " + std::to_string(text.find(encB)) +
                         "\n");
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
