// The temporary directory is used only where nothing else will do: a source that can be read
// again never has a document set aside there, a listing holds none of a document's bytes, and
// what fails there names it as a directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "extract/copy.h"
#include "extract/extract.h"
#include "extract/pass/sizes.h"
#include "platform/errors.h"
#include "platform/path.h"
#include "platform/sys_error.h"
#include "support/file_checks.h"
#include "support/fixtures.h"
#include "support/temporary_directory.h"

#ifndef _WIN32
#include <cerrno>
#endif

namespace b64pdf {
namespace {

using test::Bytes;
using test::TempDir;
using test::TemporaryDirectoryAt;
using test::TemporaryFilesWork;
using test::ToBytes;
using test::UrlSafe;
using test::Utf8;

std::mt19937 rng(20);

std::string Quoted(const std::string& lines) {
    std::string quoted = "> ";
    for (const char c : lines) quoted += c == '\n' ? std::string("\n> ") : std::string{c};
    return quoted;
}

std::string Lines(const Bytes& document) {
    return test::WrapLines(test::EncodeBase64(document), 76, "\n");
}

// The shapes that no stretch in the standard alphabet holds whole, each found by another way of
// reading: URL-safe stretches, or the text read as one, where the text holds "-" and where not.
struct OtherShape {
    const char* what;
    std::string (*make)(const Bytes&);
};
const OtherShape kOtherShapes[] = {
    {"URL-safe lines", [](const Bytes& d) { return UrlSafe(Lines(d)); }},
    {"quoted after a dash", [](const Bytes& d) { return "--\n" + Quoted(Lines(d)); }},
    {"quoted", [](const Bytes& d) { return Quoted(Lines(d)); }},
};

std::unique_ptr<TStream> SourceOf(const std::string& text) {
    auto source = std::make_unique<test::TMemoryStream>();
    source->WriteBuffer(text.data(), text.size());
    source->SetPosition(0);
    return source;
}

// The temporary directory is one that does not exist: any use of it fails.
class TemporarySpace : public ::testing::Test {
  protected:
    void SetUp() override {
        if (TemporaryFilesWork() == false) GTEST_SKIP() << "no temporary directory to begin with";
        absent_.emplace(Utf8(dir_ / "absent"));
        if (TemporaryFilesWork())
            GTEST_SKIP() << "the system's temporary directory cannot be pointed elsewhere";
    }
    void TearDown() override { absent_.reset(); }

    TempDir dir_;
    std::optional<TemporaryDirectoryAt> absent_;
};

// Every way of reading writes its document, into a file or a pipe, and finds a document that
// breaks off to be none, without the temporary directory.
TEST_F(TemporarySpace, NoReadingSetsADocumentAside) {
    const Bytes document = test::MakeDocument(300 << 10, 61);
    const Bytes cut(document.begin(), document.begin() + (200 << 10));
    for (const OtherShape& shape : kOtherShapes) {
        for (const bool pipe : {false, true}) {
            SCOPED_TRACE(std::string(shape.what) + (pipe ? " into a pipe" : " into a file"));
            EXPECT_TRUE(test::CopyOut(*SourceOf(shape.make(document)), pipe) == document);
            EXPECT_EQ(test::ToString(test::CopyOut(*SourceOf(shape.make(cut)), pipe)), "<none>");
        }
    }
}

// A PDF that breaks off, in a file: no document, whatever the temporary space.
TEST_F(TemporarySpace, ADocumentThatBreaksOffIsNoDocument) {
    const Bytes document = test::MakeDocument(2 << 20, 62);
    const Bytes cut(document.begin(), document.end() - 100);
    for (const OtherShape& shape : kOtherShapes) {
        SCOPED_TRACE(shape.what);
        const auto source = dir_ / "cut.eml";
        test::WriteFile(source, shape.make(cut));
        EXPECT_EQ(test::FailureOf<ENoDocument>(
                      [&] { ExtractDocument(Utf8(source), [](const std::string&) {}); }),
                  "No PDF document found in \"" + ExpandFileName(Utf8(source)) + "\"");
    }
}

// A listing counts the bytes after a trailer that a later trailer claims: however many, it
// holds none of them.
TEST_F(TemporarySpace, AListingHoldsNoDocumentBytes) {
    const Bytes document =
        test::Join({test::MakeDocument(5000, 63), ToBytes("\n"),
                    test::RandomBody(2 * bufferSizes.tailHold + 5, rng), ToBytes("%%EOF\r\n")});
    const auto shapes = {+[](const Bytes& d) { return Lines(d); }, kOtherShapes[0].make,
                         kOtherShapes[1].make, kOtherShapes[2].make};
    for (const auto make : shapes) {
        const auto found = test::Listed(*SourceOf(make(document)));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].size, document.size());
    }
    // (Bytes set aside in the temporary directory would fail the listing: it is absent.)
}

// Where the temporary directory is needed (bytes held back past the memory's share, a copy of
// standard input), a failure there names it as the directory it is.
TEST_F(TemporarySpace, AFailureThereNamesTheDirectory) {
    const Bytes document =
        test::Join({test::MakeDocument(5000, 65), ToBytes("\n"),
                    test::RandomBody(bufferSizes.tailHold + 5, rng), ToBytes("%%EOF\r\n")});
    const std::string prefix = "Cannot create a file in the temporary directory \"";
    std::string expected = prefix;
#ifndef _WIN32
    expected += ExpandFileName(Utf8(dir_ / "absent")) + "\". " + SysErrorMessage(ENOENT);
#endif
    const std::string held = test::FailureOf<EFCreateError>([&] {
        test::CopyOut(*SourceOf(Lines(document)), false);
    });
    const std::string spooled = test::FailureOf<EFCreateError>(
        [&] { TSpoolStream input(std::make_unique<test::TMemoryStream>()); });
    for (const std::string& failure : {held, spooled}) {
        EXPECT_EQ(failure.rfind(prefix, 0), 0u) << failure;
        EXPECT_EQ(failure.substr(0, expected.size()), expected);
    }
}

#ifndef _WIN32
// POSIX: a full temporary directory, the small file system that scripts/test.sh mounts and names
// in B64PDF_FULL_DISK_DIR. Bytes held back that do not fit fail the write, naming the directory.
TEST(TemporarySpacePosix, AFullTemporaryDirectoryIsNamedAsOne) {
    const std::string mounted = test::SmallDisk();
    if (mounted.empty()) GTEST_SKIP() << test::kNoSmallDisk;
    const Bytes document = test::Join(
        {test::MakeDocument(5000, 67), ToBytes("\n"),
         test::RandomBody(bufferSizes.tailHold + (2 << 20), rng), ToBytes("%%EOF\r\n")});
    const TemporaryDirectoryAt full(mounted);
    const std::string failure = test::FailureOf<EWriteError>([&] {
        test::CopyOut(*SourceOf(Lines(document)), false);
    });
    EXPECT_EQ(failure, "Cannot write to the temporary directory \"" + ExpandFileName(mounted) +
                           "\". " + SysErrorMessage(ENOSPC));
}
#endif

}  // namespace
}  // namespace b64pdf
