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
class GeneratedSource final : public TStream {
  public:
    GeneratedSource(std::uint64_t filler, std::string tail)
        : filler_(filler), tail_(std::move(tail)) {
        const std::string line = std::string(76, 'A') + "\r\n";
        while (pattern_.size() < (1 << 16)) pattern_ += line;
        pattern_.resize(pattern_.size() / line.size() * line.size());
    }
    std::size_t Read(void* buffer, std::size_t count) override {
        auto* out = static_cast<char*>(buffer);
        std::size_t done = 0;
        while (done < count && position_ < Total()) {
            std::size_t n;
            if (position_ < filler_) {
                const std::size_t at = position_ % pattern_.size();
                n = static_cast<std::size_t>(std::min<std::uint64_t>(
                    {count - done, pattern_.size() - at, filler_ - position_}));
                std::memcpy(out + done, pattern_.data() + at, n);
            } else {
                const auto at = static_cast<std::size_t>(position_ - filler_);
                n = std::min(count - done, tail_.size() - at);
                std::memcpy(out + done, tail_.data() + at, n);
            }
            done += n;
            position_ += n;
        }
        return done;
    }
    std::size_t Write(const void*, std::size_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
        const std::uint64_t base = origin == SeekOrigin::Begin     ? 0
                                   : origin == SeekOrigin::Current ? position_
                                                                   : Total();
        position_ = base + static_cast<std::uint64_t>(offset);
        return static_cast<std::int64_t>(position_);
    }
    void SetSize(std::int64_t) override {}

  private:
    std::uint64_t Total() const { return filler_ + tail_.size(); }

    std::uint64_t filler_;
    std::string tail_;
    std::string pattern_;
    std::uint64_t position_ = 0;
};

// 4.5 GiB of Base64 text, 3.4 GiB decoded, the document in its last bytes: both ways of
// extracting find exactly the document past every 32-bit offset.
TEST(LargeSource, GeneratedBase64TextWithTheDocumentAtItsEnd) {
    const Bytes document = test::MakeDocument(100000, 21);
    const std::uint64_t filler = 4 * kGiB + kGiB / 2 - (4 * kGiB + kGiB / 2) % 78;
    GeneratedSource source(filler, test::WrapLines(test::EncodeBase64(document), 76, "\r\n"));
    TMemoryStream output;
    ASSERT_TRUE(CopyDocument(source, output));
    EXPECT_EQ(Bytes(output.Memory(), output.Memory() + output.DataSize()), document);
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
