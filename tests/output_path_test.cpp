// What -o PATH leaves around PATH: a descriptor the process was given is written where it
// stands, a device is never cut back, a file that was there is replaced only by a whole document
// (a failed run leaves its bytes) and keeps its owner, group and permission bits, a link keeps
// its meaning and is followed, a hard link is chosen, and the source named as PATH is refused.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "platform/given_stream.h"
#include "support/preamble.h"

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace b64pdf {
namespace {

// The source named as the output, also spelled otherwise: refused with a message that says so,
// and the source keeps its bytes.
TEST(OutputPath, TheSourceAsTheOutputIsRefusedAndKeepsItsBytes) {
    TempDir dir;
    test::WriteEncoded(dir / "s.b64", test::MakeDocument(200, 3));
    const Bytes before = test::ReadFile(dir / "s.b64");
    const std::string source = Utf8(dir / "s.b64");
    std::vector<std::string> outputs = {source, Utf8(dir.Path() / "." / "s.b64")};
#ifndef _WIN32
    // A link to it, and a descriptor on it that the process was given.
    fs::create_symlink("s.b64", dir / "link");
    const int given = open(source.c_str(), O_RDWR);
    outputs.push_back(Utf8(dir / "link"));
    outputs.push_back("/dev/fd/" + std::to_string(given));
#endif
    const std::vector<std::string> names = dir.Files();
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        EXPECT_EQ(
            test::FailureOf<EFCreateError>([&] { ExtractDocumentTo(source, output, kNoBox); }),
            test::SourceAsOutputFailure(output));
        EXPECT_EQ(test::ReadFile(dir / "s.b64"), before);
        EXPECT_EQ(dir.Files(), names);
    }
#ifndef _WIN32
    close(given);
#endif
}

#ifndef _WIN32

Bytes Joined(std::string_view before, const Bytes& document) {
    Bytes all = ToBytes(before);
    all.insert(all.end(), document.begin(), document.end());
    return all;
}

// A file of the test at descriptor `fd`, holding `before`; kept open (and not closed on exec)
// until the end of the case, and put at `fd` itself where it is given (standard error).
class GivenFile {
  public:
    GivenFile(const fs::path& path, std::string_view before, int flags, int at) : at_(at) {
        fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | flags, 0644);
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(write(fd_, before.data(), before.size()), static_cast<ssize_t>(before.size()));
        if (at_ < 0) return;
        saved_ = dup(at_);
        dup2(fd_, at_);
    }
    ~GivenFile() {
        if (at_ >= 0) {
            dup2(saved_, at_);
            close(saved_);
        }
        close(fd_);
    }
    GivenFile(const GivenFile&) = delete;
    GivenFile& operator=(const GivenFile&) = delete;
    int Fd() const { return at_ >= 0 ? at_ : fd_; }

  private:
    int fd_ = -1, at_ = -1, saved_ = -1;
};

// Every name of a descriptor that the process was given is written where it stands: at the
// descriptor's position (after what is there), or at the end where it appends; nothing is cut
// back, replaced or made beside it.
TEST(OutputPath, AGivenDescriptorIsWrittenWhereItStands) {
    struct Case {
        const char* what;
        int flags;
        int at;  // the descriptor to stand at, or -1 for the one open gives
        std::function<std::string(int fd, const TempDir& dir)> name;
    };
    const auto fdName = [](const char* tree) {
        return [tree](int fd, const TempDir&) { return tree + std::to_string(fd); };
    };
    const Case cases[] = {
        {"/dev/stderr appending", O_APPEND, STDERR_FILENO,
         [](int, const TempDir&) { return std::string("/dev/stderr"); }},
        {"/dev/fd/N", 0, -1, fdName("/dev/fd/")},
        {"/dev/fd/N appending", O_APPEND, -1, fdName("/dev/fd/")},
        {"/proc/self/fd/N", 0, -1, fdName("/proc/self/fd/")},
        {"/proc/PID/fd/N", 0, -1,
         [](int fd, const TempDir&) {
             return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
         }},
        {"a link to /dev/fd/N", 0, -1,
         [](int fd, const TempDir& dir) {
             fs::create_symlink("/dev/fd/" + std::to_string(fd), dir / "to-fd");
             return Utf8(dir / "to-fd");
         }},
    };
    const Bytes document = test::MakeDocument(3000, 17);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        test::WriteEncoded(dir / "s.b64", document);
        {
            GivenFile given(dir / "f.pdf", "HEADER\n", c.flags, c.at);
            ExtractDocumentTo(Utf8(dir / "s.b64"), c.name(given.Fd(), dir), kNoBox);
        }
        EXPECT_EQ(test::ReadFile(dir / "f.pdf"), Joined("HEADER\n", document));
        for (const std::string& name : dir.Files())
            EXPECT_TRUE(name == "f.pdf" || name == "s.b64" || name == "to-fd") << name;
    }
}

// A descriptor the process was not given (closed, or one the run opened itself, close-on-exec)
// is not written: the file behind it keeps its bytes.
TEST(OutputPath, ADescriptorNotGivenIsRefused) {
    TempDir dir;
    test::WriteEncoded(dir / "s.b64", test::MakeDocument(300, 5));
    test::WriteFile(dir / "f.pdf", "keep me");
    const int own = open((dir / "f.pdf").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(own, 0);
    const int closed = dup(own);
    close(closed);
    for (const int fd : {own, closed}) {
        const std::string name = "/dev/fd/" + std::to_string(fd);
        SCOPED_TRACE(name);
        EXPECT_EQ(test::FailureOf<EFCreateError>(
                      [&] { ExtractDocumentTo(Utf8(dir / "s.b64"), name, kNoBox); }),
                  FileErrorMessage("Cannot create file", name, EBADF));
    }
    close(own);
    EXPECT_EQ(test::ReadFile(dir / "f.pdf"), ToBytes("keep me"));
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"f.pdf", "s.b64"}));
}

// The umask of the test while it lives.
class Umask {
  public:
    explicit Umask(mode_t mask) : saved_(umask(mask)) {}
    ~Umask() { umask(saved_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

  private:
    mode_t saved_;
};

struct stat StatOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

// A file at PATH is replaced by one of its owner, group and permission bits (exactly, the umask
// aside): as root even another user's.
TEST(OutputPath, AReplacedFileKeepsItsOwnerGroupAndBits) {
    const Umask mask(022);
    struct Case {
        const char* what;
        uid_t uid;
        gid_t gid;
        mode_t mode;
    };
    std::vector<Case> cases = {{"the run's own, writable by all", getuid(), getgid(), 0666},
                               {"the run's own, 0604", getuid(), getgid(), 0604}};
    const passwd* nobody = getpwnam("nobody");
    const group* nogroup = getgrnam("nogroup");
    if (getuid() == 0 && nobody != nullptr && nogroup != nullptr)
        cases.push_back({"nobody:nogroup 0640", nobody->pw_uid, nogroup->gr_gid, 0640});
    else
        std::cout << "[ SKIPPED ] another user's file: needs root and nobody:nogroup\n";
    const Bytes document = test::MakeDocument(500, 23);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        test::WriteEncoded(dir / "s.b64", document);
        const fs::path out = dir / "out.pdf";
        test::WriteFile(out, "old");
        ASSERT_EQ(chown(out.c_str(), c.uid, c.gid), 0);
        ASSERT_EQ(chmod(out.c_str(), c.mode), 0);
        ExtractDocumentTo(Utf8(dir / "s.b64"), Utf8(out), kNoBox);
        const struct stat after = StatOf(out);
        EXPECT_EQ(test::ReadFile(out), document);
        EXPECT_EQ(after.st_uid, c.uid);
        EXPECT_EQ(after.st_gid, c.gid);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
    }
}

// Links keep their meaning: a link (or a chain of them) is followed to its target, which is
// made where nothing is there yet, and stays a link; of a file with another hard link only the
// name given is replaced, the other keeps the old bytes.
TEST(OutputPath, LinksAtThePathKeepTheirMeaning) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> make;  // puts "out.pdf" in place
        const char* target;                        // where the document lands
        const char* other;                         // a name that keeps "old", or null
    };
    const Case cases[] = {
        {"a dangling link", [](const TempDir& d) { fs::create_symlink("made.pdf", d / "out.pdf"); },
         "made.pdf", nullptr},
        {"a chain of links to nothing",
         [](const TempDir& d) {
             fs::create_directory(d / "sub");
             fs::create_symlink("sub/mid.pdf", d / "out.pdf");
             fs::create_symlink(d / "sub" / "end.pdf", d / "sub" / "mid.pdf");
         },
         "sub/end.pdf", nullptr},
        {"a link to a file",
         [](const TempDir& d) {
             test::WriteFile(d / "there.pdf", "old");
             fs::create_symlink("there.pdf", d / "out.pdf");
         },
         "there.pdf", nullptr},
        {"a hard link",
         [](const TempDir& d) {
             test::WriteFile(d / "out.pdf", "old");
             fs::create_hard_link(d / "out.pdf", d / "other.pdf");
         },
         "out.pdf", "other.pdf"},
    };
    const Bytes document = test::MakeDocument(700, 29);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        test::WriteEncoded(dir / "s.b64", document);
        c.make(dir);
        const bool link = fs::is_symlink(dir / "out.pdf");
        ExtractDocumentTo(Utf8(dir / "s.b64"), Utf8(dir / "out.pdf"), kNoBox);
        EXPECT_EQ(test::ReadFile(dir / c.target), document);
        EXPECT_EQ(fs::is_symlink(dir / "out.pdf"), link);
        if (c.other != nullptr) {
            EXPECT_EQ(test::ReadFile(dir / c.other), ToBytes("old"));
        }
        // No file made beside: each made file's name starts with ".".
        for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
            EXPECT_NE(Utf8(entry.path().filename())[0], '.') << entry.path();
    }
}

#endif

// A new file moves over a file at another path while it is held: the path then holds the new
// bytes, the old file is gone, and the moved file is no longer the stream's to remove.
TEST(OutputPath, ANewFileMovesOverAPathWhileHeld) {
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

// -o into a link: the file it leads to is replaced, the link stays a link.
TEST(OutputPath, ALinkAtTheOutputPathIsFollowed) {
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

// A device, unlike a pipe, never makes its writer wait for another program; nor does a file.
TEST(OutputPath, DevicesAndStandardOutputCannotBeCutBack) {
#ifdef _WIN32
    TFileStream device("NUL", TFileStream::Mode::OpenWrite);
#else
    TFileStream device("/dev/null", TFileStream::Mode::OpenWrite);
#endif
    EXPECT_FALSE(device.Created());
    EXPECT_FALSE(device.CanCutBack());
    EXPECT_FALSE(device.CanSeek());
    EXPECT_FALSE(device.WaitsForReader());
    EXPECT_FALSE(StandardOutputStream()->CanCutBack());
    TempDir dir;
    TFileStream file(Utf8(dir / "a.pdf"), TFileStream::Mode::CreateNew);
    EXPECT_FALSE(file.WaitsForReader());
#ifndef _WIN32
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    EXPECT_TRUE(GivenFileStream(ends[1], "pipe")->WaitsForReader());
    ::close(ends[0]);
    ::close(ends[1]);
#endif
}

// The command: with no document, a file that was at the output's path keeps its bytes (also
// behind a link, which stays), and a file the run made is gone.
TEST(OutputPath, NoDocumentLeavesAFileThatWasThere) {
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

// A file at the -o path keeps its bytes after a run that finds no whole document: none in the
// source, or one that breaks off. Nothing else is left in its directory.
TEST(OutputPath, AFileAtTheOutputPathStaysAsItWasAfterAFailure) {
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

}  // namespace
}  // namespace b64pdf
