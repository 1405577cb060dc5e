// Bytes held back come back exactly as they went in, in order, whether they stayed in memory or
// went on to the temporary file, however they are taken.
#include <gtest/gtest.h>

#include "extract/pass/hold_buffer.h"
#include "platform/errors.h"
#include "support/fixtures.h"
#include "support/temporary_directory.h"

namespace b64pdf {
namespace {

using test::Bytes;

TEST(HoldBuffer, GivesBackExactlyWhatItHolds) {
    std::mt19937 rng(7);
    const Bytes all = test::RandomBody(6 << 20, rng);
    // Pieces appended and counts taken in turn, with a memory limit of 1000 bytes unless one is
    // given.
    const struct {
        const char* what;
        std::vector<std::size_t> appends, takes;
        std::size_t limit = 1000;
    } cases[] = {
        {"memory only", {300, 300}, {0, 600}},
        {"into the file", {800, 900, 1200}, {0, 0, 2900}},
        {"taken in bits across the edge", {800, 900}, {1, 799, 2, 898}},
        {"appended after a partial take", {900, 500, 600}, {0, 1000, 900}},
        {"the file drained, then memory again", {900, 500, 300}, {0, 1400, 0}},
        // Past a megabyte the memory grows to its limit at once, the bytes held moved along.
        {"memory grown past a megabyte", {700 << 10, 700 << 10, 3 << 20}, {0, 1, 0}, 16 << 20},
        {"memory grown to its limit, then the file", {900 << 10, 2 << 20}, {5, 0}, 2 << 20},
    };
    for (const auto& c : cases) {
        HoldBuffer held;
        Bytes back;
        std::size_t in = 0;
        const auto put = [&back](const std::uint8_t* b, std::size_t n) {
            back.insert(back.end(), b, b + n);
        };
        for (std::size_t step = 0; step < std::max(c.appends.size(), c.takes.size()); ++step) {
            if (step < c.appends.size()) {
                ASSERT_TRUE(held.Append(all.data() + in, c.appends[step], c.limit, true)) << c.what;
                in += c.appends[step];
            }
            if (step < c.takes.size()) held.Take(c.takes[step], put);
        }
        held.Take(held.Size(), put);
        EXPECT_EQ(back, Bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(in)))
            << c.what;
        EXPECT_EQ(held.Size(), 0u) << c.what;
    }
}

TEST(HoldBuffer, WithoutSpillingRefusesWhatDoesNotFit) {
    // No temporary directory: a byte that went to a file would fail the append.
    const test::TempDir dir;
    const test::TemporaryDirectoryAt absent(test::Utf8(dir / "absent"));
    ASSERT_FALSE(test::TemporaryFilesWork());
    HoldBuffer held;
    const Bytes bytes(600, 'x');
    EXPECT_TRUE(held.Append(bytes.data(), bytes.size(), 1000, false));
    EXPECT_FALSE(held.Append(bytes.data(), bytes.size(), 1000, false));
    EXPECT_EQ(held.Size(), 600u);
    EXPECT_THROW(held.Take(601, [](const std::uint8_t*, std::size_t) {}), EStreamError);
}

}  // namespace
}  // namespace b64pdf
