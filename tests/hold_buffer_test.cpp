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
    const Bytes all = test::RandomBody(5000, rng);
    // Pieces appended and counts taken in turn, with a memory limit of 1000 bytes.
    const struct {
        const char* what;
        std::vector<std::size_t> appends, takes;
    } cases[] = {
        {"memory only", {300, 300}, {0, 600}},
        {"into the file", {800, 900, 1200}, {0, 0, 2900}},
        {"taken in bits across the edge", {800, 900}, {1, 799, 2, 898}},
        {"appended after a partial take", {900, 500, 600}, {0, 1000, 900}},
        {"the file drained, then memory again", {900, 500, 300}, {0, 1400, 0}},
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
                ASSERT_TRUE(held.Append(all.data() + in, c.appends[step], 1000, true)) << c.what;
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
