// Real faults of files and file systems, met through ExtractDocument: what each reports, what it
// leaves on disk, and that the source stays as it was; and the locks of others, which stop a run
// only where they must. Tests that need a POSIX system (a second process, flock, file size
// limits, /proc, a mounted full disk) are marked so.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>

#include "support/allocations.h"
#include "support/preamble.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace b64pdf {
namespace {

using test::CanOpen;
using test::kHeld;
using test::kIsDirectory;
using test::kNoDirectory;

std::string OpenFailure(const fs::path& path, int code) {
    return "Cannot open file \"" + ExpandFileName(Utf8(path)) + "\". " + SysErrorMessage(code);
}
std::string CreateFailure(const fs::path& path, int code) {
    return "Cannot create file \"" + ExpandFileName(Utf8(path)) + "\". " + SysErrorMessage(code);
}
std::string NoDocument(const fs::path& source) {
    return "No PDF document found in \"" + ExpandFileName(Utf8(source)) + "\"";
}

// The source as it was: its bytes, and its modification time, first set a day back so that
// any write would show.
class SourceSnapshot {
  public:
    explicit SourceSnapshot(fs::path path) : path_(std::move(path)) {
        fs::last_write_time(path_, fs::last_write_time(path_) - std::chrono::hours(24));
        bytes_ = test::ReadFile(path_);
        time_ = fs::last_write_time(path_);
    }
    void ExpectUnchanged() const {
        EXPECT_EQ(test::ReadFile(path_), bytes_) << Utf8(path_);
        EXPECT_EQ(fs::last_write_time(path_), time_) << Utf8(path_);
    }

  private:
    fs::path path_;
    Bytes bytes_;
    fs::file_time_type time_;
};

// One extraction that must fail: its message (or why it did not fail) and whether "ok" showed.
struct Attempt {
    std::string failure;
    bool okShown = false;
};

template <class Kind>
Attempt Fails(const std::function<void(const ShowMessageFn&)>& extract) {
    Attempt a;
    try {
        extract([&](const std::string&) { a.okShown = true; });
        a.failure = "no failure";
    } catch (const Kind& e) {
        a.failure = e.Message();
    } catch (const Exception& e) {
        a.failure = "another kind of failure: " + e.Message();
    }
    return a;
}

// What a failed extraction left at the output path: never a part of the document.
enum class Remains { Nothing, Untouched, TheSource };

void ExpectRemains(const fs::path& output, Remains remains) {
    switch (remains) {
        case Remains::Nothing:
            EXPECT_FALSE(fs::exists(output));
            return;
        case Remains::Untouched:
            EXPECT_EQ(test::ReadFile(output), ToBytes("keep me"));
            break;
        case Remains::TheSource:  // the snapshot tells
            break;
    }
    EXPECT_TRUE(CanOpen(output));
}

// Every kind of failure that a source with a document can meet: each names itself, never shows
// "ok", releases both files, leaves at the output path what it should, and never touches the
// source.
TEST(FileFaults, EveryKindOfFailureLeavesTheSourceAsItWas) {
    TempDir dir;
    const Bytes document = test::MakeDocument(2 << 20, 17);
    const fs::path source = dir / "scan.eml";
    const fs::path output = dir / "scan.pdf";
    WriteEncoded(source, document);
    const SourceSnapshot snapshot(source);

    struct Row {
        const char* name;
        std::function<Attempt()> run;
        std::string message;
        Remains remains;
    };
    const auto to = [&](const fs::path& out) {
        return [&, out](const ShowMessageFn& show) {
            ExtractDocumentTo(Utf8(source), Utf8(out), show);
        };
    };
    const fs::path nowhere = dir / "no-such-dir" / "scan.pdf";
    std::vector<Row> rows = {
        {"source held by a writer",
         [&] {
             TFileStream holder(Utf8(source), TFileStream::Mode::OpenWrite);
             return Fails<EFOpenError>(to(output));
         },
         OpenFailure(source, kHeld), Remains::Nothing},
        {"output directory missing", [&] { return Fails<EFCreateError>(to(nowhere)); },
         CreateFailure(nowhere, kNoDirectory), Remains::Nothing},
        {"output held by a reader",
         [&] {
             test::WriteFile(output, "keep me");
             TFileStream holder(Utf8(output), TFileStream::Mode::OpenRead);
             return Fails<EFCreateError>(to(output));
         },
         CreateFailure(output, kHeld), Remains::Untouched},
        {"output is the source", [&] { return Fails<EFCreateError>(to(source)); },
         test::SourceAsOutputFailure(Utf8(source)), Remains::TheSource},
    };
    // Memory refused at each allocation the extraction makes: a file the run created goes
    // again, a file that was there keeps its bytes.
    for (unsigned n = 1; n <= 2; ++n)
        for (const bool existing : {false, true})
            rows.push_back({existing ? "out of memory, a file there" : "out of memory",
                            [&, n, existing] {
                                if (existing) test::WriteFile(output, "keep me");
                                test::FailAllocationAfter(n);
                                Attempt a = Fails<EOutOfMemory>(to(output));
                                test::FailAllocationAfter(0);
                                return a;
                            },
                            "Out of memory", existing ? Remains::Untouched : Remains::Nothing});
#ifndef _WIN32
    // POSIX: a file size limit cuts the output short, as a full disk would.
    for (const bool existing : {false, true})
        rows.push_back({existing ? "file size limit, a file there" : "file size limit",
                        [&, existing] {
                            if (existing) test::WriteFile(output, "keep me");
                            const test::FileSizeLimit limit(1 << 20);
                            return Fails<EWriteError>(to(output));
                        },
                        "Cannot write file \"" + ExpandFileName(Utf8(output)) + "\". " +
                            SysErrorMessage(EFBIG),
                        existing ? Remains::Untouched : Remains::Nothing});
#endif

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(output);
        const Attempt a = row.run();
        EXPECT_EQ(a.failure, row.message);
        EXPECT_FALSE(a.okShown);
        ExpectRemains(row.remains == Remains::TheSource ? source : output, row.remains);
        EXPECT_TRUE(CanOpen(source));
        snapshot.ExpectUnchanged();
        // No file beside the output, and no temporary one.
        EXPECT_EQ(dir.Files().size(), row.remains == Remains::Untouched ? 2u : 1u)
            << dir.Files().back();
    }
}

// A fault at every allocation, and on POSIX a file size limit at every chunk, into a new file
// beside the source, an existing -o file and a pipe: each fails with its message, the existing
// file keeps its bytes, and no other file is left.
TEST(FileFaults, AFaultAtAnyPointLeavesNothingOfTheRun) {
    TempDir dir;
    const Bytes document = test::MakeDocument(1 << 20, 19);
    const fs::path source = dir / "scan.eml", output = dir / "keep.pdf";
    WriteEncoded(source, document);
    test::WriteFile(output, "keep me");
    const std::vector<std::string> files = {"keep.pdf", "scan.eml"};
    enum class Way { Beside, Existing, Pipe };
    const auto run = [&](Way way) {
        test::ScriptedStream pipe(test::kPipe);
        switch (way) {
            case Way::Beside:
                return ExtractDocument(Utf8(source), kNoBox);
            case Way::Existing:
                ExtractDocumentTo(Utf8(source), Utf8(output), kNoBox);
                return Utf8(output);
            case Way::Pipe:
                ExtractDocumentTo(Utf8(source), pipe, kNoBox);
                break;
        }
        return std::string();
    };
    // What a run that got through left; the next one starts from the same files.
    const auto tidy = [&](const std::string& written) {
        if (written == Utf8(output)) {
            EXPECT_EQ(test::ReadFile(output), document);
        }
        if (!written.empty()) fs::remove(test::FromUtf8(written));
        test::WriteFile(output, "keep me");
    };
    for (const Way way : {Way::Beside, Way::Existing, Way::Pipe}) {
        SCOPED_TRACE(static_cast<int>(way));
        for (unsigned n = 1;; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            test::FailAllocationAfter(n);
            std::string failure, written;
            try {
                written = run(way);
            } catch (const Exception& e) {
                failure = e.Message();
            }
            test::FailAllocationAfter(0);
            if (failure.empty()) {
                tidy(written);
                break;
            }
            EXPECT_EQ(failure, "Out of memory");
            EXPECT_EQ(test::ReadFile(output), ToBytes("keep me"));
            EXPECT_EQ(dir.Files(), files);
            ASSERT_LT(n, 1000u);
        }
#ifndef _WIN32
        if (way == Way::Pipe) continue;
        for (rlim_t limit = 0; limit < document.size(); limit += 64 << 10) {
            SCOPED_TRACE("file size limit " + std::to_string(limit));
            std::string failure;
            {
                const test::FileSizeLimit small(limit);
                failure = test::FailureOf<EWriteError>([&] { run(way); });
            }
            EXPECT_NE(failure.find(SysErrorMessage(EFBIG)), std::string::npos) << failure;
            EXPECT_EQ(test::ReadFile(output), ToBytes("keep me"));
            EXPECT_EQ(dir.Files(), files);
        }
#endif
    }
}

// Sources without a document: an empty file, foreign bytes only (more than one read's worth),
// and text whose letters decode to no document. Nothing is left behind.
TEST(FileFaults, SourcesWithoutADocumentLeaveNothingBehind) {
    TempDir dir;
    std::mt19937 rng(5);
    std::string foreign(3 << 20, '\0');
    const std::string kForeign = std::string("\r\n\t -_%.,;!?#*()[]{}<>") + '\0' + "\x7f\x80\xff";
    for (auto& c : foreign) c = kForeign[rng() % kForeign.size()];
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty.b64", ""},
        {"foreign.bin", foreign},
        {"letters.txt", "Dear reader, no attachment here. Regards\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = dir / c.name;
        test::WriteFile(source, c.content);
        const SourceSnapshot snapshot(source);
        const Attempt a = Fails<ENoDocument>(
            [&](const ShowMessageFn& show) { ExtractDocument(Utf8(source), show); });
        EXPECT_EQ(a.failure, NoDocument(source));
        EXPECT_FALSE(a.okShown);
        EXPECT_EQ(dir.Files(), std::vector<std::string>{c.name});
        EXPECT_TRUE(CanOpen(source));
        snapshot.ExpectUnchanged();
        fs::remove(source);
    }
}

TEST(FileFaults, ASourceThatIsADirectoryCannotBeOpened) {
    TempDir dir;
    const fs::path folder = dir / "mail.d";
    fs::create_directory(folder);
    const Attempt a =
        Fails<EFOpenError>([&](const ShowMessageFn& show) { ExtractDocument(Utf8(folder), show); });
    EXPECT_EQ(a.failure, OpenFailure(folder, kIsDirectory));
    EXPECT_FALSE(a.okShown);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"mail.d"});
    EXPECT_TRUE(fs::is_empty(folder));
}

#ifndef _WIN32

// POSIX: runs `work` in a child process and returns what it wrote to the pipe it is given.
std::string InChild(const std::function<void(int)>& work) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        work(fds[1]);
        _exit(0);  // no exit handlers: the parent's test state is not the child's to tear down
    }
    close(fds[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return said;
}

void Say(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// POSIX: runs `work` in a child process that holds a lock of `kind` on `path` (opened for
// reading) until `work` is done in this one.
void WhileAnotherProcessLocks(const fs::path& path, int kind, const std::function<void()>& work) {
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        close(release[1]);
        const int fd = open(path.c_str(), O_RDONLY);
        const char held = fd >= 0 && flock(fd, kind | LOCK_NB) == 0 ? '1' : '0';
        if (write(ready[1], &held, 1) != 1) _exit(1);
        char c;
        while (read(release[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char held = '0';
    EXPECT_EQ(read(ready[0], &held, 1), 1);
    // On a device shared with the rest of the machine, a lock that cannot be had is held by
    // yet another process: the case under test all the same.
    if (!path.string().starts_with("/dev/")) {
        EXPECT_EQ(held, '1') << "the other process could not lock " << path;
    }
    work();
    close(release[1]);
    close(ready[0]);
    waitpid(holder, nullptr, 0);
}

// POSIX: another process holds the source (flock); the open fails and nothing is made.
TEST(FileFaultsPosix, ASourceHeldByAnotherProcessCannotBeOpened) {
    TempDir dir;
    const fs::path source = dir / "held.b64";
    WriteEncoded(source, test::MakeDocument(1000, 3));
    const SourceSnapshot snapshot(source);
    Attempt a;
    WhileAnotherProcessLocks(source, LOCK_EX, [&] {
        a = Fails<EFOpenError>(
            [&](const ShowMessageFn& show) { ExtractDocument(Utf8(source), show); });
    });
    EXPECT_EQ(a.failure, OpenFailure(source, EWOULDBLOCK));
    EXPECT_FALSE(a.okShown);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"held.b64"});
    EXPECT_TRUE(CanOpen(source));
    snapshot.ExpectUnchanged();
}

// POSIX: devices are never locked. Another program's lock on /dev/null (or a parallel run that
// writes there) does not fail a run into it; a shared lock on the source lets it be read.
TEST(FileFaultsPosix, LocksOfOthersOnDevicesAndSharedLocksDoNotStopARun) {
    TempDir dir;
    const Bytes document = test::MakeDocument(2000, 25);
    const fs::path source = dir / "scan.eml";
    WriteEncoded(source, document);
    WhileAnotherProcessLocks("/dev/null", LOCK_EX, [&] {
        EXPECT_EQ(test::FailureOf<EFCreateError>(
                      [&] { ExtractDocumentTo(Utf8(source), "/dev/null", kNoBox); }),
                  "no failure");
    });
    WhileAnotherProcessLocks(source, LOCK_SH, [&] {
        EXPECT_EQ(test::Listed(Utf8(source)).size(), 1u);
        EXPECT_EQ(test::ReadFile(test::FromUtf8(ExtractDocument(Utf8(source), kNoBox))), document);
    });
}

// POSIX: a directory the user may not write. Root writes anywhere, so as root the extraction
// runs in a child that has become the user nobody.
TEST(FileFaultsPosix, ADirectoryTheUserMayNotWriteGetsNoOutput) {
    TempDir dir;
    const fs::path folder = dir / "readonly";
    fs::create_directory(folder);
    const fs::path source = folder / "scan.eml";
    WriteEncoded(source, test::MakeDocument(1000, 4));
    const SourceSnapshot snapshot(source);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);

    const std::string said = InChild([&](int out) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            Say(out, "cannot become nobody");
            return;
        }
        try {
            ExtractDocument(Utf8(source), [&](const std::string&) { Say(out, "ok shown; "); });
            Say(out, "no failure");
        } catch (const EFCreateError& e) {
            Say(out, e.Message());
        } catch (const Exception& e) {
            Say(out, "another kind of failure: " + e.Message());
        }
    });
    const std::string prefix = "Cannot create file \"" + ExpandFileName(Utf8(folder)) + "/scan_";
    const std::string suffix = "_.pdf\". " + SysErrorMessage(EACCES);
    EXPECT_EQ(said.rfind(prefix, 0), 0u) << said;
    ASSERT_GE(said.size(), suffix.size()) << said;
    EXPECT_EQ(said.substr(said.size() - suffix.size()), suffix) << said;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_TRUE(CanOpen(source));
    snapshot.ExpectUnchanged();
}

// Linux: a read that the system refuses. Reading /proc/self/mem at offset 0, where nothing is
// mapped, fails with EIO: the failure is a read error, not the end of the data. An output file
// that the run created goes again; one that was there keeps its bytes.
TEST(FileFaultsPosix, AReadTheSystemRefusesIsAReadError) {
    if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem on this system";
    TempDir dir;
    const fs::path output = dir / "mem.pdf";
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "a file there" : "no file there");
        if (existing) test::WriteFile(output, "keep me");
        const Attempt a = Fails<EReadError>([&](const ShowMessageFn& show) {
            ExtractDocumentTo("/proc/self/mem", Utf8(output), show);
        });
        EXPECT_EQ(a.failure, "Cannot read file \"/proc/self/mem\". " + SysErrorMessage(EIO));
        EXPECT_FALSE(a.okShown);
        ExpectRemains(output, existing ? Remains::Untouched : Remains::Nothing);
    }
}

// POSIX: a full disk, a small file system that scripts/test.sh mounts and names in
// B64PDF_FULL_DISK_DIR. The output cannot be completed: the system's message, no "ok", and no
// part of it stays behind.
TEST(FileFaultsPosix, AFullDiskFailsTheWriteAndLeavesNoPart) {
    const std::string mounted = test::SmallDisk();
    if (mounted.empty()) GTEST_SKIP() << test::kNoSmallDisk;
    const fs::path disk = test::FromUtf8(mounted) / "full-disk-test";
    fs::create_directories(disk);
    struct Cleanup {
        fs::path path;
        ~Cleanup() { fs::remove_all(path); }
    } cleanup{disk};

    const Bytes document = test::MakeDocument(200 << 10, 8);
    const fs::path source = disk / "scan.eml";
    WriteEncoded(source, document);
    const SourceSnapshot snapshot(source);
    // Fill what is left of the disk, so that the document cannot fit.
    {
        const int fd = open(Utf8(disk / "ballast").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(64 << 10, 'x');
        std::size_t size = block.size();
        while (size > 0) {
            if (write(fd, block.data(), size) < 0) size /= 2;
        }
        close(fd);
        // Leave a little room: the output is created and part of it written.
        fs::resize_file(disk / "ballast", fs::file_size(disk / "ballast") - (64 << 10));
    }

    const Attempt a =
        Fails<EWriteError>([&](const ShowMessageFn& show) { ExtractDocument(Utf8(source), show); });
    const std::string prefix = "Cannot write file \"" + ExpandFileName(Utf8(disk / "scan_"));
    EXPECT_EQ(a.failure.rfind(prefix, 0), 0u) << a.failure;
    EXPECT_NE(a.failure.find("_.pdf\". No space left on device"), std::string::npos) << a.failure;
    EXPECT_FALSE(a.okShown);
    EXPECT_EQ(std::distance(fs::directory_iterator(disk), fs::directory_iterator()), 2);
    EXPECT_TRUE(CanOpen(source));
    snapshot.ExpectUnchanged();
}

#endif  // !_WIN32

// Reading takes no lock that keeps another reader out: a source that another holds open for
// reading is read, listed and extracted.
TEST(FileFaults, ASourceThatAnotherReadsCanBeReadToo) {
    TempDir dir;
    const Bytes document = test::MakeDocument(2000, 24);
    const fs::path source = dir / "shared.eml";
    WriteEncoded(source, document);
    TFileStream reader(Utf8(source), TFileStream::Mode::OpenRead);
    EXPECT_EQ(test::Listed(Utf8(source)).size(), 1u);
    EXPECT_EQ(test::ReadFile(test::FromUtf8(ExtractDocument(Utf8(source), kNoBox))), document);
    ExtractDocumentTo(Utf8(source), Utf8(dir / "named.pdf"), kNoBox);
    EXPECT_EQ(test::ReadFile(dir / "named.pdf"), document);
}

}  // namespace
}  // namespace b64pdf
