// The output file and the command around it: only a new file is made, a file the run created
// goes again through its held handle, a file that was there is replaced only by a whole
// document, a new file keeps the source's privacy, and the standard streams.
#include <gtest/gtest.h>

#include <functional>

#include "extract/outputs/output_name.h"
#include "support/preamble.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace b64pdf {
namespace {

// A symbolic link at `link` to the file `target`; false where the system (or Wine) has none.
bool MakeFileLink(const fs::path& target, const fs::path& link) {
    std::error_code ec;
    fs::create_symlink(target, link, ec);
    return !ec && fs::is_symlink(link);
}

// OpenWrite takes a file as it is; CreateNew makes a new one and refuses whatever is at the
// name, leaving it as it was.
TEST(OutputFile, OnlyCreateNewMakesAFileAndItOpensNothingThere) {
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
TEST(OutputFile, RemovalThroughTheHeldFile) {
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
TEST(OutputFile, RemovalSparesAnotherFileNowAtTheName) {
    TempDir dir;
    const fs::path path = dir / "made.pdf";
    TFileStream made(Utf8(path), TFileStream::Mode::CreateNew);
    test::WriteFile(dir / "other.pdf", "another run's document");
    fs::rename(dir / "other.pdf", path);
    EXPECT_FALSE(made.RemoveWhileHeld());
    EXPECT_EQ(test::ReadFile(path), ToBytes("another run's document"));
}
#endif

// A new file moves over a file at another path while it is held: the path then holds the new
// bytes, the old file is gone, and the moved file is no longer the stream's to remove.
TEST(OutputFile, ANewFileMovesOverAPathWhileHeld) {
    TempDir dir;
    test::WriteFile(dir / "target.pdf", "old");
    {
        TFileStream made(Utf8(dir / ".side"), TFileStream::Mode::CreateNew);
        made.WriteBuffer("new", 3);
        made.Flush();
        made.MoveOver(Utf8(dir / "target.pdf"));
        EXPECT_EQ(made.FileName(), Utf8(dir / "target.pdf"));
        EXPECT_FALSE(made.RemoveWhileHeld());
    }
    EXPECT_EQ(test::ReadFile(dir / "target.pdf"), ToBytes("new"));
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"target.pdf"});
}

// A new file takes a free name while it is held, and stays the only opener's: a name that
// something holds (a file, a directory, a link, even a dangling one) is left alone with
// EFileExists, and the file stays at its own path, still the stream's to remove.
TEST(OutputFile, ANewFileTakesOnlyAFreeName) {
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

// -o into a link: the file it leads to is replaced, the link stays a link.
TEST(OutputFile, ALinkAtTheOutputPathIsFollowed) {
    TempDir dir;
    const fs::path target = dir / "target.pdf", link = dir / "link.pdf";
    test::WriteFile(target, "keep me");
    if (!MakeFileLink(target, link)) GTEST_SKIP() << "no symbolic links here";
    WriteEncoded(dir / "s.eml", test::MakeDocument(100, 13));
    ExtractDocumentTo(Utf8(dir / "s.eml"), Utf8(link), kNoBox);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test::ReadFile(target), test::MakeDocument(100, 13));
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"link.pdf", "s.eml", "target.pdf"}));
}

TEST(OutputFile, DevicesAndStandardOutputCannotBeCutBack) {
#ifdef _WIN32
    TFileStream device("NUL", TFileStream::Mode::OpenWrite);
#else
    TFileStream device("/dev/null", TFileStream::Mode::OpenWrite);
#endif
    EXPECT_FALSE(device.Created());
    EXPECT_FALSE(device.CanCutBack());
    EXPECT_FALSE(device.CanSeek());
    EXPECT_FALSE(StandardOutputStream()->CanCutBack());
}

// The command: with no document, a file that was at the output's path keeps its bytes (also
// behind a link, which stays), and a file the run made is gone.
TEST(OutputFile, NoDocumentLeavesAFileThatWasThere) {
    TempDir dir;
    test::WriteFile(dir / "nodoc.txt", "Dear reader, no attachment here.\r\n");
    test::WriteFile(dir / "keep.pdf", "precious");
    const std::string noDocument =
        "No PDF document found in \"" + ExpandFileName(Utf8(dir / "nodoc.txt")) + "\"";
    const auto extractTo = [&](const fs::path& output) {
        return FailureOf<ENoDocument>(
            [&] { ExtractDocumentTo(Utf8(dir / "nodoc.txt"), Utf8(output), kNoBox); });
    };
    EXPECT_EQ(extractTo(dir / "keep.pdf"), noDocument);
    EXPECT_EQ(test::ReadFile(dir / "keep.pdf"), ToBytes("precious"));
    EXPECT_EQ(extractTo(dir / "new.pdf"), noDocument);
    EXPECT_FALSE(fs::exists(dir / "new.pdf"));
    if (MakeFileLink(dir / "keep.pdf", dir / "link.pdf")) {
        EXPECT_EQ(extractTo(dir / "link.pdf"), noDocument);
        EXPECT_TRUE(fs::is_symlink(dir / "link.pdf"));
        EXPECT_EQ(test::ReadFile(dir / "keep.pdf"), ToBytes("precious"));
    }
}

// The command beside the source: when something stands at every name that its attempts can
// give, the run gives up, naming the last one it tried; nothing planted is touched.
TEST(OutputFile, WhenEveryComingNameIsTakenTheRunGivesUp) {
    TempDir dir;
    const fs::path source = dir / "scan.eml";
    WriteEncoded(source, test::MakeDocument(1000, 12));
    // Three seconds' worth of names from now: far more than the attempts reach.
    TSystemTime t = GetLocalClock();
    for (int ms = 0; ms < 3000; ++ms, t = test::NextMillisecond(t))
        fs::create_directory(test::FromUtf8(MakeOutputFileName(Utf8(source), t)));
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
TEST(OutputFile, ANewOutputKeepsTheSourcesPrivacy) {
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

}  // namespace
}  // namespace b64pdf
