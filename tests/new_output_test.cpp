// Where a run's new file appears and under which name: only a new file is made, under a free
// name; what others put at the coming names is left alone, and so are another run's files; a
// name shows only once its document is whole, nothing half-written under any name; a file the
// run gives up goes through its held handle; a new file keeps the source's privacy.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "extract/outputs/output_name.h"
#include "platform/clock.h"
#include "support/preamble.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
TEST(NewOutput, ThingsPlantedAtTheComingNamesAreLeftAlone) {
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
TEST(NewOutput, ANameAppearsOnlyWhenItsDocumentIsWhole) {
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
                Utf8(dir / "mail.eml"), [&](const std::string& path) { written.push_back(path); },
                options);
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
TEST(NewOutput, AnotherRunsFileAtTheNameIsNeverOpened) {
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
TEST(NewOutput, RunsInTheSameMillisecondKeepToTheirOwnFiles) {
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

// OpenWrite takes a file as it is; CreateNew makes a new one and refuses whatever is at the
// name, leaving it as it was.
TEST(NewOutput, OnlyCreateNewMakesAFileAndItOpensNothingThere) {
    TempDir dir;
    test::WriteFile(dir / "there.pdf", "keep me");
    {
        TFileStream there(Utf8(dir / "there.pdf"), TFileStream::Mode::OpenWrite);
        EXPECT_FALSE(there.Created());
        EXPECT_EQ(there.Size(), 7);
        EXPECT_TRUE(there.CanCutBack());
        EXPECT_FALSE(there.RemoveWhileHeld());
    }
    EXPECT_EQ(test::ReadFile(dir / "there.pdf"), ToBytes("keep me"));
    EXPECT_EQ(FailureOf<EFCreateError>([&] {
                  TFileStream missing(Utf8(dir / "missing.pdf"), TFileStream::Mode::OpenWrite);
              }),
              "Cannot create file \"" + ExpandFileName(Utf8(dir / "missing.pdf")) + "\". " +
                  SysErrorMessage(test::kNotFound));
    {
        TFileStream made(Utf8(dir / "made.pdf"), TFileStream::Mode::CreateNew);
        EXPECT_TRUE(made.Created());
        EXPECT_EQ(made.Size(), 0);
    }
    fs::create_directory(dir / "folder.pdf");
    const bool linked = MakeFileLink(dir / "there.pdf", dir / "link.pdf");
    for (const char* name : {"there.pdf", "made.pdf", "folder.pdf", "link.pdf"}) {
        if (!fs::exists(fs::symlink_status(dir / name))) continue;
        SCOPED_TRACE(name);
        bool refused = false;
        try {
            TFileStream again(Utf8(dir / name), TFileStream::Mode::CreateNew);
        } catch (const EFileExists& e) {
            refused = e.Message().rfind("Cannot create file \"" + ExpandFileName(Utf8(dir / name)),
                                        0) == 0;
        }
        EXPECT_TRUE(refused);
    }
    EXPECT_EQ(test::ReadFile(dir / "there.pdf"), ToBytes("keep me"));
    EXPECT_TRUE(fs::is_directory(dir / "folder.pdf"));
    if (linked) {
        EXPECT_TRUE(fs::is_symlink(dir / "link.pdf"));
    }
}

// A file the stream made goes through its handle: at once on POSIX, at the close on Windows,
// where nobody else can open it meanwhile. A file that was there is never removed this way.
TEST(NewOutput, RemovalThroughTheHeldFile) {
    TempDir dir;
    const fs::path path = dir / "made.pdf";
    {
        TFileStream made(Utf8(path), TFileStream::Mode::CreateNew);
        made.WriteBuffer("abc", 3);
        EXPECT_TRUE(made.RemoveWhileHeld());
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(dir.Files(), std::vector<std::string>{});
}

#ifndef _WIN32
// POSIX: by the time a run gives up its output, another program may have put a file of its own
// at that name. Only the run's own file may go.
TEST(NewOutput, RemovalSparesAnotherFileNowAtTheName) {
    TempDir dir;
    const fs::path path = dir / "made.pdf";
    TFileStream made(Utf8(path), TFileStream::Mode::CreateNew);
    test::WriteFile(dir / "other.pdf", "another run's document");
    fs::rename(dir / "other.pdf", path);
    EXPECT_FALSE(made.RemoveWhileHeld());
    EXPECT_EQ(test::ReadFile(path), ToBytes("another run's document"));
}
#endif

// A new file takes a free name while it is held, and stays the only opener's: a name that
// something holds (a file, a directory, a link, even a dangling one) is left alone with
// EFileExists, and the file stays at its own path, still the stream's to remove.
TEST(NewOutput, ANewFileTakesOnlyAFreeName) {
    const struct {
        const char* what;
        std::function<bool(const fs::path&)> plant;  // false: not on this system
    } cases[] = {
        {"a file",
         [](const fs::path& p) {
             test::WriteFile(p, "mine");
             return true;
         }},
        {"a directory", [](const fs::path& p) { return fs::create_directory(p); }},
        {"a link to a file",
         [](const fs::path& p) {
             test::WriteFile(p.parent_path() / "linked", "mine");
             return MakeFileLink(p.parent_path() / "linked", p);
         }},
        {"a dangling link",
         [](const fs::path& p) { return MakeFileLink(p.parent_path() / "nothing", p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path taken = dir / "taken.pdf";
        if (!c.plant(taken)) continue;
        const auto before = fs::symlink_status(taken).type();
        TFileStream made(Utf8(dir / ".side"), TFileStream::Mode::CreateNew);
        made.WriteBuffer("new", 3);
        const std::string failure = FailureOf<EFileExists>([&] { made.MoveToNew(Utf8(taken)); });
        EXPECT_EQ(failure.rfind("Cannot create file \"" + ExpandFileName(Utf8(taken)) + "\". ", 0),
                  0u)
            << failure;
        EXPECT_EQ(fs::symlink_status(taken).type(), before);
        EXPECT_EQ(made.FileName(), Utf8(dir / ".side"));
        made.MoveToNew(Utf8(dir / "free.pdf"));
        EXPECT_EQ(made.FileName(), Utf8(dir / "free.pdf"));
        EXPECT_FALSE(fs::exists(dir / ".side"));
        // Still held: no one else opens it for writing meanwhile.
        EXPECT_THROW(TFileStream(Utf8(dir / "free.pdf"), TFileStream::Mode::OpenWrite),
                     EFCreateError);
        EXPECT_FALSE(made.RemoveWhileHeld());
    }
}

// The command beside the source: when something stands at every name that its attempts can
// give, the run gives up, naming the last one it tried; nothing planted is touched.
TEST(NewOutput, WhenEveryComingNameIsTakenTheRunGivesUp) {
    TempDir dir;
    const fs::path source = dir / "scan.eml";
    WriteEncoded(source, test::MakeDocument(1000, 12));
    // Three seconds' worth of names (far more than the attempts reach) from a moment ahead,
    // planted before the clock reaches it however long making a directory takes (over a
    // millisecond under Wine on a busy machine); the run starts at that moment.
    const auto dayMs = [](const TSystemTime& t) {
        return ((t.Hour * 60L + t.Minute) * 60L + t.Second) * 1000L + t.Millisecond;
    };
    constexpr long kDay = 24L * 60 * 60 * 1000;
    const auto msUntil = [&](const TSystemTime& t) {
        const long ahead = (dayMs(t) - dayMs(GetLocalClock()) + kDay) % kDay;
        return ahead < kDay / 2 ? ahead : ahead - kDay;
    };
    std::vector<fs::path> planted;
    for (int lead = 500;; lead *= 2) {
        TSystemTime first = GetLocalClock();
        for (int ms = 0; ms < lead; ++ms) first = test::NextMillisecond(first);
        TSystemTime t = first;
        for (int ms = 0; ms < 3000; ++ms, t = test::NextMillisecond(t)) {
            planted.push_back(test::FromUtf8(MakeOutputFileName(Utf8(source), t)));
            fs::create_directory(planted.back());
        }
        if (msUntil(first) > 0) {
            while (msUntil(first) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            break;
        }
        for (const fs::path& p : planted) fs::remove(p);
        planted.clear();
    }
    const std::string failure =
        FailureOf<EFileExists>([&] { ExtractDocument(Utf8(source), kNoBox); });
    EXPECT_EQ(failure.rfind("Cannot create file \"" + ExpandFileName(Utf8(dir / "scan_")), 0), 0u)
        << failure;
    EXPECT_EQ(dir.Files().size(), 3001u);
    for (const auto& e : fs::directory_iterator(dir.Path()))
        if (e.path() != source) {
            EXPECT_TRUE(fs::is_empty(e.path())) << e.path();
        }
}

#ifndef _WIN32
// POSIX: a new output takes the source's permission bits less the umask, as cp gives a copy; a
// file that was there keeps its own.
TEST(NewOutput, ANewOutputKeepsTheSourcesPrivacy) {
    TempDir dir;
    const struct {
        mode_t source, umask, output;
    } cases[] = {
        {0600, 022, 0600},
        {0640, 022, 0640},
        {0644, 077, 0600},
        {0644, 022, 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " " + std::to_string(c.umask));
        const fs::path source = dir / "private.eml";
        WriteEncoded(source, test::MakeDocument(100, 5));
        ASSERT_EQ(chmod(source.c_str(), c.source), 0);
        const mode_t saved = umask(c.umask);
        const std::string beside = ExtractDocument(Utf8(source), kNoBox);
        ExtractDocumentTo(Utf8(source), Utf8(dir / "named.pdf"), kNoBox);
        umask(saved);
        struct stat st {};
        ASSERT_EQ(stat(beside.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.output);
        ASSERT_EQ(stat((dir / "named.pdf").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.output);
        fs::remove(test::FromUtf8(beside));
        fs::remove(dir / "named.pdf");
        fs::remove(source);
    }
    // A file that was there keeps its bits.
    WriteEncoded(dir / "s.eml", test::MakeDocument(100, 6));
    test::WriteFile(dir / "there.pdf", "x");
    ASSERT_EQ(chmod((dir / "there.pdf").c_str(), 0604), 0);
    ExtractDocumentTo(Utf8(dir / "s.eml"), Utf8(dir / "there.pdf"), kNoBox);
    struct stat st {};
    ASSERT_EQ(stat((dir / "there.pdf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
}
#endif

#ifndef _WIN32
// POSIX: a file size limit stops the writing of a document. SIGXFSZ ignored as b64pdf-cli
// ignores it, the run fails with the write's message, and no part of the document stays: not
// beside the source, not under --all's later names (the documents written whole before stay).
TEST(NewOutputPosix, AFileSizeLimitLeavesNoPartOfADocument) {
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
#endif

}  // namespace
}  // namespace b64pdf
