// b64pdf-cli as a process, with the standard streams, devices, FIFOs and signals a shell gives
// it (POSIX): what it writes where, what it prints, and what stays on disk.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <tuple>

#include "support/preamble.h"

namespace b64pdf {
namespace {

std::string EncodedMail(const Bytes& document) {
    return "Content-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           test::WrapLines(test::EncodeBase64(document), 76, "\r\n");
}

void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string ReadAll(int fd) {
    std::string all;
    char buffer[64 << 10];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) all.append(buffer, n);
    return all;
}

// A running b64pdf-cli. Standard input, output and error are pipes of the test unless a
// descriptor is given (kClosed: none at all); `ignored` is a signal that the child starts with
// ignored.
constexpr int kClosed = -2;

class Cli {
  public:
    struct Setup {
        int in = -1, out = -1;
        int ignored = 0;
        rlim_t fileSizeLimit = RLIM_INFINITY;
        bool errTerminal = false;  // standard error a pseudo-terminal, not a pipe
    };
    Cli(const std::vector<std::string>& args, Setup setup) {
        int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
        const bool piped = (setup.errTerminal ? OpenTerminal(err) : pipe(err) == 0) &&
                           (setup.in >= 0 || pipe(in) == 0) && (setup.out != -1 || pipe(out) == 0);
        EXPECT_TRUE(piped);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(setup.in >= 0 ? setup.in : in[0], STDIN_FILENO);
            if (setup.out == kClosed) {
                close(STDOUT_FILENO);
            } else {
                dup2(setup.out >= 0 ? setup.out : out[1], STDOUT_FILENO);
            }
            dup2(err[1], STDERR_FILENO);
            for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
                if (fd > STDERR_FILENO) close(fd);
            signal(SIGPIPE, SIG_DFL);
            if (setup.ignored != 0) signal(setup.ignored, SIG_IGN);
            const rlimit limit{setup.fileSizeLimit, setup.fileSizeLimit};
            if (setup.fileSizeLimit != RLIM_INFINITY) setrlimit(RLIMIT_FSIZE, &limit);
            std::vector<char*> argv{const_cast<char*>(B64PDF_CLI_PATH)};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(B64PDF_CLI_PATH, argv.data());
            _exit(127);
        }
        close(err[1]);
        err_ = err[0];
        if (setup.in < 0) {
            close(in[0]);
            in_ = in[1];
        }
        if (setup.out == -1) {
            close(out[1]);
            out_ = out[0];
            reader_ = std::thread([this] { printed_ = ReadAll(out_); });
        }
    }
    ~Cli() {
        CloseInput();
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }

    void Feed(std::string_view text) { WriteAll(in_, text); }
    void CloseInput() {
        if (in_ >= 0) close(in_);
        in_ = -1;
    }
    void Signal(int signal) { kill(pid_, signal); }

    // Waits for the end: the wait status; then Out() and Err() hold what was printed.
    int Wait() {
        CloseInput();
        said_ = ReadAll(err_);
        close(err_);
        if (reader_.joinable()) reader_.join();
        if (out_ >= 0) close(out_);
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        return status;
    }
    const std::string& Out() const { return printed_; }
    const std::string& Err() const { return said_; }

  private:
    // A pseudo-terminal: its controlling side in ends[0], the terminal's in ends[1].
    static bool OpenTerminal(int ends[2]) {
        ends[0] = posix_openpt(O_RDWR | O_NOCTTY);
        if (ends[0] < 0 || grantpt(ends[0]) != 0 || unlockpt(ends[0]) != 0) return false;
        ends[1] = open(ptsname(ends[0]), O_RDWR | O_NOCTTY);
        return ends[1] >= 0;
    }

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    std::thread reader_;
    std::string printed_, said_;
    bool waited_ = false;
};

bool ExitedWith(int status, int code) {
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// A FIFO's other end, opened on a thread of its own: opening blocks until b64pdf-cli opens its
// end. `Finish` joins it, and frees it should the program never have opened the FIFO.
class FifoEnd {
  public:
    FifoEnd(fs::path path, bool writer, std::string toWrite = "")
        : path_(std::move(path)), writer_(writer) {
        EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0);
        thread_ = std::thread([this, toWrite] {
            const int fd = open(path_.c_str(), writer_ ? O_WRONLY : O_RDONLY);
            if (fd < 0) return;
            if (writer_) {
                WriteAll(fd, toWrite);
            } else {
                got_ = ReadAll(fd);
            }
            close(fd);
        });
    }
    ~FifoEnd() { Finish(); }
    const std::string& Finish() {
        if (!thread_.joinable()) return got_;
        // Open and close the other side once, without blocking, so that a thread still waiting
        // in its open goes on and then finds the end.
        const int fd = open(path_.c_str(), (writer_ ? O_RDONLY : O_WRONLY) | O_NONBLOCK);
        if (fd >= 0) close(fd);
        thread_.join();
        return got_;
    }

  private:
    fs::path path_;
    bool writer_;
    std::thread thread_;
    std::string got_;
};

class CliProcess : public ::testing::Test {
  protected:
    // A program that stops reading must not take the test down with SIGPIPE.
    static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }
    static void TearDownTestSuite() { signal(SIGPIPE, SIG_DFL); }
    void SetUp() override {
        test::WriteFile(source_, EncodedMail(document_));
        test::WriteFile(dir_ / "nodoc.txt", "Dear reader, no attachment here.\r\n");
    }
    std::vector<std::string> Pdfs() const {
        std::vector<std::string> pdfs;
        for (const auto& name : dir_.Files())
            if (name.size() > 4 && name.substr(name.size() - 4) == ".pdf") pdfs.push_back(name);
        return pdfs;
    }

    TempDir dir_;
    const Bytes document_ = test::MakeDocument(300 << 10, 91);
    const fs::path source_ = dir_ / "scan.eml";
};

// Outputs that cannot be cut back or seeked: a device, a pipe behind /dev/stdout, a file behind
// /dev/stdout, a FIFO. Each gets exactly the document, and with -o nothing is printed.
TEST_F(CliProcess, OutputsThatCannotBeCutBackGetExactlyTheDocument) {
    {
        SCOPED_TRACE("-o /dev/null");
        Cli cli({"-o", "/dev/null", Utf8(source_)}, {});
        EXPECT_TRUE(ExitedWith(cli.Wait(), 0)) << cli.Err();
        EXPECT_EQ(cli.Out(), "");
        EXPECT_EQ(cli.Err(), "");
    }
    {
        SCOPED_TRACE("-o /dev/stdout into a pipe");
        Cli cli({"-o", "/dev/stdout", Utf8(source_)}, {});
        EXPECT_TRUE(ExitedWith(cli.Wait(), 0)) << cli.Err();
        EXPECT_EQ(ToBytes(cli.Out()), document_);
    }
    {
        SCOPED_TRACE("-o /dev/stdout into a file");
        const fs::path file = dir_ / "redirected.pdf";
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        Cli cli({"-o", "/dev/stdout", Utf8(source_)}, {.out = fd});
        close(fd);
        EXPECT_TRUE(ExitedWith(cli.Wait(), 0)) << cli.Err();
        EXPECT_EQ(test::ReadFile(file), document_);
    }
    {
        SCOPED_TRACE("-o FIFO");
        FifoEnd reader(dir_ / "out.fifo", false);
        Cli cli({"-o", Utf8(dir_ / "out.fifo"), Utf8(source_)}, {});
        EXPECT_TRUE(ExitedWith(cli.Wait(), 0)) << cli.Err();
        EXPECT_EQ(ToBytes(reader.Finish()), document_);
        EXPECT_EQ(cli.Out(), "");
    }
}

// "-", /dev/stdin and a FIFO as FILE: read once through, the document written; "-" beside
// nothing is a usage error.
TEST_F(CliProcess, StandardInputAndFifosAreSources) {
    const std::string mail = EncodedMail(document_);
    for (const char* source : {"-", "/dev/stdin"}) {
        SCOPED_TRACE(source);
        const fs::path output = dir_ / "from-stdin.pdf";
        Cli cli({"-o", Utf8(output), source}, {});
        cli.Feed(mail);
        EXPECT_TRUE(ExitedWith(cli.Wait(), 0)) << cli.Err();
        EXPECT_EQ(cli.Out(), "");
        EXPECT_EQ(test::ReadFile(output), document_);
        fs::remove(output);
    }
    {
        SCOPED_TRACE("a FIFO, with -o");
        FifoEnd writer(dir_ / "mail.fifo", true, mail);
        const fs::path output = dir_ / "from-fifo.pdf";
        Cli cli({"-o", Utf8(output), Utf8(dir_ / "mail.fifo")}, {});
        EXPECT_TRUE(ExitedWith(cli.Wait(), 0)) << cli.Err();
        writer.Finish();
        EXPECT_EQ(test::ReadFile(output), document_);
        fs::remove(output);
    }
    EXPECT_TRUE(Pdfs().empty());
}

// With -d, standard input and a FIFO have a place for their documents: named after "stdin" and
// the FIFO.
TEST_F(CliProcess, AnOutputDirectoryTakesStandardInputAndFifos) {
    const std::string mail = EncodedMail(document_);
    fs::create_directory(dir_ / "out");
    FifoEnd writer(dir_ / "mail.fifo", true, mail);
    Cli cli({"-d", Utf8(dir_ / "out"), "-", Utf8(dir_ / "mail.fifo")}, {});
    cli.Feed(mail);
    EXPECT_TRUE(ExitedWith(cli.Wait(), 0)) << cli.Err();
    writer.Finish();
    const std::vector<std::string> names = test::FileNames(dir_ / "out");
    ASSERT_EQ(names.size(), 2u);
    for (const auto& name : names) EXPECT_EQ(test::ReadFile(dir_ / "out" / name), document_);
    EXPECT_EQ(names[0].rfind("mail_", 0), 0u) << names[0];
    EXPECT_EQ(names[1].rfind("stdin_", 0), 0u) << names[1];
}

// The progress line: drawn on a terminal once the run has gone on for a second, cleared at the
// end; never into a pipe, and not with -q. The source comes in two halves, a second and more
// apart.
TEST_F(CliProcess, ProgressIsDrawnOnlyOnATerminal) {
    const std::string mail = EncodedMail(document_);
    const struct {
        const char* what;
        bool terminal;
        std::vector<std::string> options;
        bool drawn;
    } cases[] = {
        {"terminal", true, {}, true},
        {"terminal, -q", true, {"-q"}, false},
        {"pipe", false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path output = dir_ / "progress.pdf";
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-o", Utf8(output), "-"});
        Cli::Setup setup;
        setup.errTerminal = c.terminal;
        Cli cli(args, setup);
        cli.Feed(std::string_view(mail).substr(0, mail.size() / 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        cli.Feed(std::string_view(mail).substr(mail.size() / 2));
        EXPECT_TRUE(ExitedWith(cli.Wait(), 0)) << cli.Err();
        EXPECT_EQ(test::ReadFile(output), document_);
        if (!c.drawn) {
            EXPECT_EQ(cli.Err(), "");
            continue;
        }
        // "\r<line>" drawn, then blanked out: "\r", blanks, "\r".
        const std::string& err = cli.Err();
        EXPECT_EQ(err.rfind("\rstandard input: ", 0), 0u) << err;
        EXPECT_NE(err.find(" KiB, 0 documents, "), std::string::npos) << err;
        EXPECT_NE(err.find("/s"), std::string::npos) << err;
        const std::size_t last = err.rfind('\r', err.size() - 2);
        ASSERT_NE(last, std::string::npos);
        EXPECT_EQ(err.back(), '\r');
        EXPECT_EQ(err.substr(last + 1, err.size() - last - 2),
                  std::string(err.size() - last - 2, ' '));
        fs::remove(output);
    }
}

// Standard input, /dev/stdin, a FIFO or "-" after another FILE have no directory to write beside:
// without -o each is a usage error that names it, before anything is read or written.
TEST_F(CliProcess, FilesWithoutADirectoryNeedAnOutputPath) {
    mkfifo((dir_ / "mail.fifo").c_str(), 0600);
    const int stdinFile = open(source_.c_str(), O_RDONLY);
    const std::vector<std::vector<std::string>> cases = {
        {"-"},          {Utf8(source_), "-"},       {"--all", Utf8(source_), "-"},
        {"/dev/stdin"}, {Utf8(dir_ / "mail.fifo")}, {"/dev/fd/0"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        Cli cli(args, {.in = stdinFile});
        EXPECT_TRUE(ExitedWith(cli.Wait(), 2));
        EXPECT_EQ(cli.Err().rfind("b64pdf-cli: ", 0), 0u) << cli.Err();
        EXPECT_EQ(cli.Out(), "");
    }
    close(stdinFile);
    EXPECT_TRUE(Pdfs().empty());
}

// A standard output that takes nothing (/dev/full) or is closed: the document's write fails
// naming standard output, and so does the printing of the output's path; each exits with 1.
TEST_F(CliProcess, AStandardOutputThatTakesNothingIsAFailure) {
    const std::string full =
        "b64pdf-cli: Cannot write to standard output. No space left on device.\n";
    {
        SCOPED_TRACE("-o -");
        const int fd = open("/dev/full", O_WRONLY);
        ASSERT_GE(fd, 0);
        Cli cli({"-o", "-", Utf8(source_)}, {.out = fd});
        close(fd);
        EXPECT_TRUE(ExitedWith(cli.Wait(), 1));
        EXPECT_EQ(cli.Err(), full);
    }
    {
        SCOPED_TRACE("the path printed");
        const int fd = open("/dev/full", O_WRONLY);
        Cli cli({Utf8(source_)}, {.out = fd});
        close(fd);
        EXPECT_TRUE(ExitedWith(cli.Wait(), 1));
        EXPECT_EQ(cli.Err(), full);
        // The document itself was written whole: it stays.
        ASSERT_EQ(Pdfs().size(), 1u);
        EXPECT_EQ(test::ReadFile(dir_ / Pdfs()[0]), document_);
    }
    {
        SCOPED_TRACE("the path printed to a closed standard output");
        Cli cli({Utf8(source_)}, {.out = kClosed});
        EXPECT_TRUE(ExitedWith(cli.Wait(), 1));
        EXPECT_EQ(cli.Err(), "b64pdf-cli: Cannot write to standard output. Bad file descriptor.\n");
    }
}

// The source named as the output too (through standard input): it is replaced only by a whole
// document, and keeps its bytes when there is none.
TEST_F(CliProcess, ASourceThatIsAlsoTheOutputIsReplacedOnlyBySuccess) {
    const fs::path copy = dir_ / "s.b64", nodoc = dir_ / "nodoc.txt";
    test::WriteFile(copy, EncodedMail(document_));
    for (const auto& [path, status, after] :
         {std::tuple{copy, 0, document_}, std::tuple{nodoc, 1, test::ReadFile(nodoc)}}) {
        SCOPED_TRACE(Utf8(path));
        const int fd = open(path.c_str(), O_RDONLY);
        Cli cli({"-o", Utf8(path), "-"}, {.in = fd});
        close(fd);
        EXPECT_TRUE(ExitedWith(cli.Wait(), status)) << cli.Err();
        EXPECT_EQ(test::ReadFile(path), after);
    }
    EXPECT_EQ(dir_.Files(), (std::vector<std::string>{"nodoc.txt", "s.b64", "scan.eml"}));
}

// /dev/stdout and /dev/fd/1 are standard output, written where it stands: what the shell wrote
// before stays, and what it writes after follows the document.
TEST_F(CliProcess, StandardOutputByNameIsWrittenInPlace) {
    for (const char* name : {"/dev/stdout", "/dev/fd/1"}) {
        SCOPED_TRACE(name);
        const fs::path file = dir_ / "f";
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        WriteAll(fd, "HEADER\n");
        Cli cli({"-o", name, Utf8(source_)}, {.out = fd});
        EXPECT_TRUE(ExitedWith(cli.Wait(), 0)) << cli.Err();
        WriteAll(fd, "TRAILER\n");
        close(fd);
        EXPECT_EQ(test::ToString(test::ReadFile(file)),
                  "HEADER\n" + test::ToString(document_) + "TRAILER\n");
        fs::remove(file);
    }
}

// A file size limit is a write error with its message (SIGXFSZ does not end the run), and no part
// of the document stays; a pipe without a reader is a failure to write standard output.
TEST_F(CliProcess, WriteSignalsAreFailuresWithTheirMessages) {
    {
        SCOPED_TRACE("file size limit");
        Cli cli({Utf8(source_)}, {.fileSizeLimit = 100 << 10});
        EXPECT_TRUE(ExitedWith(cli.Wait(), 1)) << cli.Err();
        EXPECT_EQ(cli.Err().rfind("b64pdf-cli: Cannot write file \"" + Utf8(dir_ / "scan_"), 0), 0u)
            << cli.Err();
        EXPECT_NE(cli.Err().find("_.pdf\". File too large.\n"), std::string::npos) << cli.Err();
        EXPECT_TRUE(Pdfs().empty());
        EXPECT_EQ(dir_.Files().size(), 2u);
    }
    {
        SCOPED_TRACE("no reader");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        close(fds[0]);
        Cli cli({"-o", "-", Utf8(source_)}, {.out = fds[1]});
        close(fds[1]);
        EXPECT_TRUE(ExitedWith(cli.Wait(), 1));
        EXPECT_EQ(cli.Err(), "b64pdf-cli: Cannot write to standard output. Broken pipe.\n");
    }
}

// Waits until `dir` holds `count` files: the run has made its output file.
bool FilesSoon(const TempDir& dir, std::size_t count) {
    for (int i = 0; i < 500 && dir.Files().size() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return dir.Files().size() == count;
}

// A signal in the middle of a run removes the output the run created, and the process ends as
// the signal ends it; an output that was there before stays. A signal the caller ignored stays
// ignored, and the run completes.
TEST_F(CliProcess, SignalsRemoveAnOutputTheRunCreatedAndEndTheProcess) {
    const std::string mail = EncodedMail(document_);
    const std::string half = mail.substr(0, mail.size() / 2);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + (existing ? ", a file there" : ""));
            const fs::path output = dir_ / "interrupted.pdf";
            if (existing) test::WriteFile(output, "keep me");
            Cli cli({"-o", Utf8(output), "-"}, {});
            cli.Feed(half);
            ASSERT_TRUE(FilesSoon(dir_, existing ? 4 : 3));
            // Give the run time to read and write what it was fed.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            cli.Signal(signal);
            const int status = cli.Wait();
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            // A file that was there keeps its bytes; nothing of the run stays.
            EXPECT_EQ(fs::exists(output), existing);
            if (existing) {
                EXPECT_EQ(test::ReadFile(output), ToBytes("keep me"));
            }
            EXPECT_EQ(dir_.Files().size(), existing ? 3u : 2u);
            fs::remove(output);
        }
    }
    {
        SCOPED_TRACE("SIGHUP ignored by the caller");
        const fs::path output = dir_ / "completed.pdf";
        Cli cli({"-o", Utf8(output), "-"}, {.ignored = SIGHUP});
        cli.Feed(half);
        ASSERT_TRUE(FilesSoon(dir_, 3));
        cli.Signal(SIGHUP);
        cli.Feed(mail.substr(half.size()));
        EXPECT_TRUE(ExitedWith(cli.Wait(), 0)) << cli.Err();
        EXPECT_EQ(test::ReadFile(output), document_);
    }
}

// SIGKILL, which no program can catch, in the middle of a run into a directory from a slow
// pipe: no file under a name of its own stays, at most the hidden one it was writing.
TEST_F(CliProcess, AKilledRunLeavesNoPartOfADocumentUnderAName) {
    const std::string mail =
        "Content-Disposition: attachment; filename=\"k.pdf\"\r\n" + EncodedMail(document_);
    const std::vector<std::string> modes[] = {{}, {"--all"}, {"-n"}, {"--all", "-n"}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.empty() ? "-d" : mode.back());
        TempDir out;
        std::vector<std::string> args = mode;
        for (const char* arg : {"-d", "", "-"}) args.push_back(arg);
        args[args.size() - 2] = Utf8(out.Path());
        Cli cli(args, {});
        cli.Feed(mail.substr(0, mail.size() / 2));
        // Give the run time to write what it was fed (with --all it may hold it back first).
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cli.Signal(SIGKILL);
        const int status = cli.Wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        for (const std::string& name : out.Files()) {
            EXPECT_EQ(name.rfind(".k.pdf.b64pdf-", 0) == 0 || name.rfind(".stdin_", 0) == 0, true)
                << name;
            EXPECT_NE(name.find(".b64pdf-"), std::string::npos) << name;
        }
    }
}

}  // namespace
}  // namespace b64pdf

#endif  // !_WIN32
