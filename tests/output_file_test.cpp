// The output file and the command around it: a file that was there is left alone until there is
// a document, a file the run created goes again through its held handle, no link is followed at
// the time-stamped name, a new file keeps the source's privacy, and the standard streams.
#include <gtest/gtest.h>

#include "extract/extract.h"
#include "extract/output_name.h"
#include "platform/errors.h"
#include "platform/path.h"
#include "platform/sys_error.h"
#include "support/file_checks.h"
#include "support/fixtures.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace b64pdf {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::FailureOf;
using test::TempDir;
using test::ToBytes;
using test::Utf8;
using test::WriteEncoded;

const ShowMessageFn kNoBox = [](const std::string&) {};

// The code a create mode reports for a link at the time-stamped name.
#ifdef _WIN32
const int kLinkRefused = ERROR_CANT_RESOLVE_FILENAME;
#else
const int kLinkRefused = ELOOP;
#endif

// A symbolic link at `link` to the file `target`; false where the system (or Wine) has none.
bool MakeFileLink(const fs::path& target, const fs::path& link) {
    std::error_code ec;
    fs::create_symlink(target, link, ec);
    return !ec && fs::is_symlink(link);
}

TEST(OutputFile, AFileThereIsOpenedWithItsBytesAndAFileMadeIsTold) {
    TempDir dir;
    test::WriteFile(dir / "there.pdf", "keep me");
    for (const auto mode : {TFileStream::Mode::Create, TFileStream::Mode::CreateNoLink}) {
        {
            TFileStream there(Utf8(dir / "there.pdf"), mode);
            EXPECT_FALSE(there.Created());
            EXPECT_EQ(there.Size(), 7);
            EXPECT_TRUE(there.CanCutBack());
        }
        EXPECT_EQ(test::ReadFile(dir / "there.pdf"), ToBytes("keep me"));
        {
            TFileStream made(Utf8(dir / "made.pdf"), mode);
            EXPECT_TRUE(made.Created());
            EXPECT_EQ(made.Size(), 0);
        }
        fs::remove(dir / "made.pdf");
    }
}

// A file the stream made goes through its handle: at once on POSIX, at the close on Windows,
// where nobody else can open it meanwhile. A file that was there is never removed this way.
TEST(OutputFile, RemovalThroughTheHeldFile) {
    TempDir dir;
    const fs::path path = dir / "made.pdf";
    {
        TFileStream made(Utf8(path), TFileStream::Mode::CreateNoLink);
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
    TFileStream made(Utf8(path), TFileStream::Mode::CreateNoLink);
    test::WriteFile(dir / "other.pdf", "another run's document");
    fs::rename(dir / "other.pdf", path);
    EXPECT_FALSE(made.RemoveWhileHeld());
    EXPECT_EQ(test::ReadFile(path), ToBytes("another run's document"));
}
#endif

// A link at the output's name: refused in the mode for the time-stamped name (link and target
// as they were), followed in the mode for a path the user gave.
TEST(OutputFile, ALinkAtTheNameIsRefusedOrFollowedByMode) {
    TempDir dir;
    const fs::path target = dir / "target.txt", link = dir / "link.pdf";
    test::WriteFile(target, "keep me");
    if (!MakeFileLink(target, link)) GTEST_SKIP() << "no symbolic links here";
    EXPECT_EQ(FailureOf<EFCreateError>(
                  [&] { TFileStream refused(Utf8(link), TFileStream::Mode::CreateNoLink); }),
              "Cannot create file \"" + ExpandFileName(Utf8(link)) + "\". " +
                  SysErrorMessage(kLinkRefused));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test::ReadFile(target), ToBytes("keep me"));

    TFileStream followed(Utf8(link), TFileStream::Mode::Create);
    EXPECT_FALSE(followed.Created());
    followed.SetSize(0);
    followed.WriteBuffer("new", 3);
    EXPECT_EQ(test::ReadFile(target), ToBytes("new"));
}

TEST(OutputFile, DevicesAndStandardOutputCannotBeCutBack) {
#ifdef _WIN32
    TFileStream device("NUL", TFileStream::Mode::Create);
#else
    TFileStream device("/dev/null", TFileStream::Mode::Create);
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

// The command beside the source: links planted at every name the next seconds can give are
// never written through; the run fails naming the link.
TEST(OutputFile, LinksPlantedAtTheComingNamesAreNotFollowed) {
    TempDir dir;
    const fs::path source = dir / "scan.eml";
    WriteEncoded(source, test::MakeDocument(1000, 12));
    const fs::path victim = dir / "victim.txt";
    test::WriteFile(victim, "keep me");
    if (!MakeFileLink(victim, dir / "probe.pdf")) GTEST_SKIP() << "no symbolic links here";
    fs::remove(dir / "probe.pdf");
    // Three seconds' worth of names from now: one link each.
    TSystemTime t = GetLocalClock();
    for (int ms = 0; ms < 3000; ++ms) {
        ASSERT_TRUE(MakeFileLink(victim, test::FromUtf8(MakeOutputFileName(Utf8(source), t))));
        if (++t.Millisecond < 1000) continue;
        t.Millisecond = 0;
        if (++t.Second < 60) continue;
        t.Second = 0;
        if (++t.Minute < 60) continue;
        t.Minute = 0;
        t.Hour = static_cast<std::uint16_t>((t.Hour + 1) % 24);
    }
    const std::string failure =
        FailureOf<EFCreateError>([&] { ExtractDocument(Utf8(source), kNoBox); });
    EXPECT_EQ(failure.rfind("Cannot create file \"" + ExpandFileName(Utf8(dir / "scan_")), 0), 0u)
        << failure;
    EXPECT_NE(failure.find("\". " + SysErrorMessage(kLinkRefused)), std::string::npos) << failure;
    EXPECT_EQ(test::ReadFile(victim), ToBytes("keep me"));
    for (const auto& e : fs::directory_iterator(dir.Path())) {
        if (e.path().extension() != ".pdf") continue;
        EXPECT_TRUE(fs::is_symlink(e.path())) << e.path();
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
