// Sources of several GiB with the document at their very end: every offset past 4 GiB holds,
// and memory stays bounded whatever the size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "extract/copy.h"
#include "extract/extract.h"
#include "platform/path.h"
#include "support/fixtures.h"

namespace b64pdf {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Utf8;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// Base64 text made as it is read, never stored: `filler` bytes of MIME lines of "A" (which
// decode to zero bytes, no marker among them), then the given tail.
test::ScriptedStream GeneratedSource(std::uint64_t filler, std::string tail) {
    const std::string line = std::string(76, 'A') + "\r\n";
    std::string pattern;
    while (pattern.size() < (1 << 16)) pattern += line;
    pattern.resize(pattern.size() / line.size() * line.size());
    const std::uint64_t total = filler + tail.size();
    return test::ScriptedStream(
        total, [=](std::uint64_t position, std::uint8_t* out, std::size_t count) {
            for (std::size_t done = 0; done < count;) {
                const char* from;
                std::size_t n;
                if (position < filler) {
                    const std::size_t at = position % pattern.size();
                    from = pattern.data() + at;
                    n = static_cast<std::size_t>(std::min<std::uint64_t>(
                        {count - done, pattern.size() - at, filler - position}));
                } else {
                    const auto at = static_cast<std::size_t>(position - filler);
                    from = tail.data() + at;
                    n = std::min(count - done, tail.size() - at);
                }
                std::memcpy(out + done, from, n);
                done += n;
                position += n;
            }
        });
}

// 4.5 GiB of Base64 text, 3.4 GiB decoded, the document in its last bytes: both ways of
// extracting find exactly the document past every 32-bit offset.
TEST(LargeSource, GeneratedBase64TextWithTheDocumentAtItsEnd) {
    const Bytes document = test::MakeDocument(100000, 21);
    const std::uint64_t filler = 4 * kGiB + kGiB / 2 - (4 * kGiB + kGiB / 2) % 78;
    test::ScriptedStream source =
        GeneratedSource(filler, test::WrapLines(test::EncodeBase64(document), 76, "\r\n"));
    test::ScriptedStream output;
    ASSERT_TRUE(CopyDocument(source, output));
    EXPECT_EQ(output.Content(), document);
}

#ifndef _WIN32
// POSIX: a real file of more than 4 GiB, sparse: zero bytes (foreign to Base64) and the encoded
// document appended at its end. Nothing of it is stored but the document's few blocks.
TEST(LargeSource, SparseFileOfForeignBytesWithTheDocumentAtItsEnd) {
    test::TempDir dir;
    const fs::path source = dir / "big.b64";
    const Bytes document = test::MakeDocument(100000, 22);
    test::WriteFile(source, "");
    fs::resize_file(source, 4 * kGiB + 12345);
    const std::string encoded = test::WrapLines(test::EncodeBase64(document), 76, "\r\n");
    {
        std::ofstream append(source, std::ios::binary | std::ios::app);
        append.write(encoded.data(), static_cast<std::streamsize>(encoded.size()));
        ASSERT_TRUE(append.good());
    }
    const std::string output = ExtractDocument(Utf8(source), [](const std::string&) {});
    EXPECT_EQ(test::ReadFile(test::FromUtf8(output)), document);
}
#endif

}  // namespace
}  // namespace b64pdf
