// Whose files a run writes into, and what it leaves: only files it made, a path given with -o
// replaced only by a whole document, nothing half-written under any name, and no lock taken
// where another reader or a device needs none.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "extract/outputs/output_name.h"
#include "platform/clock.h"
#include "support/preamble.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace b64pdf {
namespace {

// The time-stamped names of `source` for `count` milliseconds from a moment a little ahead, so
// that they can all be planted before the first one's millisecond comes (Wine is slow at
// making files).
struct ComingNames {
    static constexpr int kLeadMilliseconds = 300;

    ComingNames(const fs::path& source, int count)
        : first(std::chrono::steady_clock::now() + std::chrono::milliseconds(kLeadMilliseconds)) {
        TSystemTime t = GetLocalClock();
        for (int i = 0; i < kLeadMilliseconds; ++i) t = test::NextMillisecond(t);
        for (int i = 0; i < count; ++i, t = test::NextMillisecond(t))
            names.push_back(test::FromUtf8(MakeOutputFileName(Utf8(source), t)));
    }
    // Waits for the first name's millisecond; false when it has passed already.
    bool WaitForTheFirst() const {
        if (std::chrono::steady_clock::now() > first) return false;
        std::this_thread::sleep_until(first);
        return true;
    }

    std::vector<fs::path> names;
    std::chrono::steady_clock::time_point first;
};

// The .pdf files in `dir` that are not among `planted`.
std::vector<fs::path> NewPdfs(const TempDir& dir, const std::vector<fs::path>& planted) {
    std::vector<fs::path> pdfs;
    for (const auto& e : fs::directory_iterator(dir.Path()))
        if (e.path().extension() == ".pdf" &&
            std::find(planted.begin(), planted.end(), e.path()) == planted.end())
            pdfs.push_back(e.path());
    return pdfs;
}

// A source with a document and one without, whose names share the stem: their coming
// time-stamped names are the same.
struct TwoSources {
    TwoSources(const TempDir& dir, std::uint32_t seed)
        : document(test::MakeDocument(2000, seed)),
          source(dir / "scan.eml"),
          nodoc(dir / "scan.txt") {
        WriteEncoded(source, document);
        test::WriteFile(nodoc, "no attachment here");
    }
    Bytes document;
    fs::path source, nodoc;
};

// Another user's things at the names a run is about to take: files (writable by all), a
// directory and, on POSIX, a FIFO and a link. The run takes a later name and touches none of
// them; a run without a document leaves no file at all.
TEST(OutputSafety, ThingsPlantedAtTheComingNamesAreLeftAlone) {
    TempDir dir;
    const TwoSources two(dir, 21);
    const auto& [document, source, nodoc] = two;
    const fs::path victim = dir / "victim.txt";
    test::WriteFile(victim, "keep me");
    const ComingNames coming(source, 60);
    const std::vector<fs::path>& planted = coming.names;
    for (std::size_t i = 0; i < planted.size(); ++i) {
        const fs::path& p = planted[i];
        std::error_code ec;
        switch (i % 4) {
            case 1:
                fs::create_directory(p);
                continue;
#ifndef _WIN32
            case 2:
                ASSERT_EQ(mkfifo(p.c_str(), 0666), 0);
                continue;
            case 3:
                fs::create_symlink(victim, p, ec);
                if (!ec) continue;
                break;
#endif
            default:
                break;
        }
        test::WriteFile(p, "planted");
        fs::permissions(p, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                              fs::perms::others_exec));
    }
    const auto expectPlantedAsThey = [&] {
        for (const auto& p : planted) {
            const auto status = fs::symlink_status(p);
            if (status.type() == fs::file_type::regular) {
                EXPECT_EQ(test::ReadFile(p), ToBytes("planted")) << Utf8(p);
            }
            if (status.type() == fs::file_type::directory) {
                EXPECT_TRUE(fs::is_empty(p)) << Utf8(p);
            }
        }
        EXPECT_EQ(test::ReadFile(victim), ToBytes("keep me"));
    };

    ASSERT_TRUE(coming.WaitForTheFirst()) << "planting took longer than its lead";
    const std::string written = ExtractDocument(Utf8(source), kNoBox);
    expectPlantedAsThey();
    const std::vector<fs::path> made = NewPdfs(dir, planted);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(Utf8(made[0]), ExpandFileName(written));
    EXPECT_EQ(test::ReadFile(made[0]), document);

    EXPECT_EQ(test::FailureOf<ENoDocument>([&] { ExtractDocument(Utf8(nodoc), kNoBox); }),
              "No PDF document found in \"" + ExpandFileName(Utf8(nodoc)) + "\"");
    EXPECT_EQ(NewPdfs(dir, planted), made);
    expectPlantedAsThey();
}

// A mail of two attachments, named "a.pdf" and "b.pdf".
std::string TwoAttachments(const Bytes& a, const Bytes& b) {
    std::string mail = "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";
    for (const auto& [name, document] : {std::pair{"a.pdf", &a}, std::pair{"b.pdf", &b}})
        mail += std::string("--b\r\nContent-Type: application/pdf\r\n") +
                "Content-Disposition: attachment; filename=\"" + name +
                "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                test::WrapLines(test::EncodeBase64(*document), 76, "\r\n");
    return mail + "--b--\r\n";
}

// Whether `name` is a hidden file of a run: ".NAME.b64pdf-XXXXXX"; then `final` is NAME.
bool IsHiddenOutput(const std::string& name, std::string& final) {
    constexpr std::string_view kMark = ".b64pdf-";
    constexpr std::size_t kTail = kMark.size() + 6;
    if (name.size() <= kTail + 1 || name[0] != '.' ||
        name.compare(name.size() - kTail, kMark.size(), kMark) != 0)
        return false;
    final = name.substr(1, name.size() - kTail - 1);
    return true;
}

// While a run writes, every file under a name of its own is whole: the document being written
// stands under a hidden name, ".NAME.b64pdf-XXXXXX" beside the name NAME that it is to take.
// Something put at NAME meanwhile is left alone, and the document takes the next name: a later
// time-stamped one, or the sender's name numbered.
TEST(OutputSafety, ANameAppearsOnlyWhenItsDocumentIsWhole) {
    const Bytes a = test::MakeDocument(3 << 20, 31), b = test::MakeDocument(3 << 20, 32);
    const struct {
        const char* what;
        bool all, senderNames;
        std::vector<std::string> names;  // the sender's names taken; empty: time-stamped ones
    } modes[] = {
        {"one document", false, false, {}},
        {"--all", true, false, {}},
        {"--all -n", true, true, {"a (2).pdf", "b (2).pdf"}},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.what);
        TempDir dir;
        fs::create_directory(dir / "out");
        test::WriteFile(dir / "mail.eml", TwoAttachments(a, b));
        std::vector<std::string> planted;
        int sawHidden = 0;
        ExtractOptions options;
        options.directory = Utf8(dir / "out");
        options.senderNames = m.senderNames;
        options.progress = [&](std::int64_t, std::int64_t) {
            for (const std::string& name : test::FileNames(dir / "out")) {
                std::string final;
                if (IsHiddenOutput(name, final)) {
                    ++sawHidden;
                    if (std::find(planted.begin(), planted.end(), final) != planted.end()) continue;
                    test::WriteFile(dir / "out" / final, "planted");
                    planted.push_back(final);
                } else if (std::find(planted.begin(), planted.end(), name) == planted.end()) {
                    const Bytes content = test::ReadFile(dir / "out" / name);
                    EXPECT_TRUE(content == a || content == b) << name << " " << content.size();
                }
            }
        };
        std::vector<std::string> written;
        if (m.all) {
            ExtractAllDocuments(
                Utf8(dir / "mail.eml"),
                [&](const std::string& path) { written.push_back(path); }, options);
        } else {
            written.push_back(ExtractDocument(Utf8(dir / "mail.eml"), kNoBox, options));
        }
        EXPECT_GT(sawHidden, 0);
        ASSERT_EQ(written.size(), m.all ? 2u : 1u);
        EXPECT_EQ(planted.size(), written.size());
        for (std::size_t i = 0; i < written.size(); ++i) {
            const fs::path path = test::FromUtf8(written[i]);
            EXPECT_EQ(test::ReadFile(path), i == 0 ? a : b);
            const std::string name = Utf8(path.filename());
            EXPECT_EQ(std::count(planted.begin(), planted.end(), name), 0) << name;
            if (!m.names.empty()) {
                EXPECT_EQ(name, m.names[i]);
            }
        }
        for (const auto& p : planted)
            EXPECT_EQ(test::ReadFile(dir / "out" / p), ToBytes("planted")) << p;
        // Nothing hidden stays.
        EXPECT_EQ(test::FileNames(dir / "out").size(), planted.size() + written.size());
    }
}

// Another run is writing its document at the names this run is about to take, and holds it:
// this run neither opens, nor locks, nor removes that file; it takes a later name.
TEST(OutputSafety, AnotherRunsFileAtTheNameIsNeverOpened) {
    TempDir dir;
    const TwoSources two(dir, 22);
    const auto& [document, source, nodoc] = two;
    const ComingNames coming(source, 60);
    const std::vector<fs::path>& planted = coming.names;
    std::vector<std::unique_ptr<TFileStream>> held;
    for (const auto& p : planted) {
        test::WriteFile(p, "another run's document");
        held.push_back(std::make_unique<TFileStream>(Utf8(p), TFileStream::Mode::OpenRead));
    }
    ASSERT_TRUE(coming.WaitForTheFirst()) << "planting took longer than its lead";
    const std::string written = ExtractDocument(Utf8(source), kNoBox);
    EXPECT_EQ(test::ReadFile(test::FromUtf8(written)), document);
    EXPECT_EQ(test::FailureOf<ENoDocument>([&] { ExtractDocument(Utf8(nodoc), kNoBox); }),
              "No PDF document found in \"" + ExpandFileName(Utf8(nodoc)) + "\"");
    held.clear();
    for (const auto& p : planted) EXPECT_EQ(test::ReadFile(p), ToBytes("another run's document"));
    EXPECT_EQ(NewPdfs(dir, planted).size(), 1u);
}

// Two runs started together on sources that share a stem, one without a document: their
// names come out the same, yet each run writes and removes only its own file. The document
// stays, and the failed run leaves nothing.
TEST(OutputSafety, RunsInTheSameMillisecondKeepToTheirOwnFiles) {
    TempDir dir;
    const TwoSources two(dir, 28);
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        std::string failure;
        std::thread other([&] {
            failure =
                test::FailureOf<ENoDocument>([&] { ExtractDocument(Utf8(two.nodoc), kNoBox); });
        });
        const std::string written = ExtractDocument(Utf8(two.source), kNoBox);
        other.join();
        EXPECT_EQ(failure.rfind("No PDF document found", 0), 0u) << failure;
        EXPECT_EQ(test::ReadFile(test::FromUtf8(written)), two.document);
        fs::remove(test::FromUtf8(written));
        ASSERT_EQ(dir.Files().size(), 2u);
    }
}

// A file at the -o path keeps its bytes after a run that finds no whole document: none in the
// source, or one that breaks off. Nothing else is left in its directory.
TEST(OutputSafety, AFileAtTheOutputPathStaysAsItWasAfterAFailure) {
    TempDir dir;
    const Bytes document = test::MakeDocument(300 << 10, 23);
    test::WriteFile(dir / "nodoc.txt", "Dear reader, no attachment here.\r\n");
    // The header and most of the body, no trailer.
    test::WriteFile(dir / "cut.b64",
                    test::EncodeBase64(Bytes(document.begin(), document.end() - 100)));
    const fs::path output = dir / "keep.pdf";
    test::WriteFile(output, "precious");
    const std::vector<std::string> files = {"cut.b64", "keep.pdf", "nodoc.txt"};
    for (const char* source : {"nodoc.txt", "cut.b64"}) {
        SCOPED_TRACE(source);
        EXPECT_EQ(test::FailureOf<ENoDocument>([&] {
                      ExtractDocumentTo(Utf8(dir / source), Utf8(output), kNoBox);
                  }).rfind("No PDF document found in ", 0),
                  0u);
        EXPECT_EQ(test::ReadFile(output), ToBytes("precious"));
        EXPECT_EQ(dir.Files(), files);
    }
}

// Reading takes no lock that keeps another reader out: a source that another holds open for
// reading is read, listed and extracted.
TEST(OutputSafety, ASourceThatAnotherReadsCanBeReadToo) {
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

#ifndef _WIN32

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

// POSIX: devices are never locked. Another program's lock on /dev/null (or a parallel run that
// writes there) does not fail a run into it; a shared lock on the source lets it be read.
TEST(OutputSafetyPosix, LocksOfOthersOnDevicesAndSharedLocksDoNotStopARun) {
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

// POSIX: a file size limit stops the writing of a document. SIGXFSZ ignored as b64pdf-cli
// ignores it, the run fails with the write's message, and no part of the document stays: not
// beside the source, not under --all's later names (the documents written whole before stay).
TEST(OutputSafetyPosix, AFileSizeLimitLeavesNoPartOfADocument) {
    TempDir dir;
    const Bytes small = test::MakeDocument(10 << 10, 26), large = test::MakeDocument(600 << 10, 27);
    const fs::path one = dir / "one.eml", three = dir / "three.eml";
    WriteEncoded(one, large);
    const std::string boundary = "\r\n--sep\r\n\r\n";
    test::WriteFile(three, test::EncodeBase64(small) + boundary + test::EncodeBase64(small) +
                               boundary + test::EncodeBase64(large));
    std::string single, all;
    {
        const test::FileSizeLimit limit(100 << 10);
        single = test::FailureOf<EWriteError>([&] { ExtractDocument(Utf8(one), kNoBox); });
        all = test::FailureOf<EWriteError>([&] { ExtractAllDocuments(Utf8(three)); });
    }

    const std::string tooLarge = "\". " + SysErrorMessage(EFBIG);
    EXPECT_EQ(single.rfind("Cannot write file \"" + ExpandFileName(Utf8(dir / "one_")), 0), 0u)
        << single;
    EXPECT_NE(single.find(tooLarge), std::string::npos) << single;
    EXPECT_NE(all.find("_3.pdf" + tooLarge), std::string::npos) << all;
    std::vector<fs::path> pdfs = NewPdfs(dir, {});
    std::sort(pdfs.begin(), pdfs.end());
    ASSERT_EQ(pdfs.size(), 2u);
    for (const auto& pdf : pdfs) {
        EXPECT_EQ(pdf.filename().string().rfind("three_", 0), 0u) << pdf;
        EXPECT_EQ(test::ReadFile(pdf), small) << pdf;
    }
    EXPECT_EQ(dir.Files().size(), 4u);
}

#endif  // !_WIN32

}  // namespace
}  // namespace b64pdf
