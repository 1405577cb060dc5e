// The bytes that pick the extraction fuzz input's sizes: the seeds and the inputs of past crashes
// begin with the bytes of the sizes they were found with, and every pick keeps the sizes'
// bounds.
#include <gtest/gtest.h>

#include <vector>

#include "pick_sizes.h"

namespace b64pdf::fuzz {
namespace {

// In the order of the picking bytes, so that a case's expected sizes line up with its input.
std::vector<std::size_t> Values(const BufferSizes& s) {
    return {s.chunk,    s.writeBlock, s.directBytes, s.headHold,  s.tailHold,
            s.batch,    s.batchPiece, s.nameWindow,  s.layerBlock};
}

// A change to kSmallSizes or to a lower bound fails the first case until its bytes follow: 59
// stands for a chunk of 61, 66 for a writeBlock of 67. Its tenth byte, 'Q', is text and must not
// affect the sizes.
TEST(PickSizes, BytesGiveTheirSizes) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> input;
        std::vector<std::size_t> sizes;
        std::size_t textStart;
    } cases[] = {
        {"the seeds' prefix", {59, 66, 149, 96, 42, 22, 6, 52, 70, 'Q'},
         Values(kSmallSizes), kPickBytes},
        {"all lowest", {0, 0, 0, 0, 0, 0, 0, 0, 0}, {2, 1, 1, 1, 1, 1, 1, 1, 1}, kPickBytes},
        {"all highest", {255, 255, 255, 255, 255, 255, 255, 255, 255},
         {257, 256, 256, 256, 256, 256, 256, 256, 256}, kPickBytes},
        {"a piece past the batch wraps", {0, 0, 0, 0, 0, 9, 12, 0, 0},
         {2, 1, 1, 1, 1, 10, 3, 1, 1}, kPickBytes},
        {"too short to pick", {1, 2, 3, 4, 5, 6, 7, 8}, Values(kSmallSizes), 0},
        {"empty", {}, Values(kSmallSizes), 0},
    };
    for (const auto& c : cases) {
        // In the empty case data() may be null; the size check returns before a byte is read.
        EXPECT_EQ(Values(PickedSizes(c.input.data(), c.input.size())), c.sizes) << c.what;
        EXPECT_EQ(PickedTextStart(c.input.size()), c.textStart) << c.what;
    }
}

TEST(PickSizes, APieceNeverExceedsItsBatch) {
    for (unsigned batch = 0; batch < 256; ++batch)
        for (unsigned piece = 0; piece < 256; ++piece) {
            // Bytes 5 and 6 are batch and batchPiece. All nine bytes must be there, or each pair
            // would get kSmallSizes and the wrap would go untested.
            const std::vector<std::uint8_t> input{0, 0, 0, 0, 0, static_cast<std::uint8_t>(batch),
                                                  static_cast<std::uint8_t>(piece), 0, 0};
            const BufferSizes sizes = PickedSizes(input.data(), input.size());
            // ASSERT ends the test at the first bad pair, so a broken wrap doesn't report
            // thousands.
            ASSERT_GE(sizes.batchPiece, 1u) << batch << " " << piece;
            ASSERT_LE(sizes.batchPiece, sizes.batch) << batch << " " << piece;
        }
}

}  // namespace
}  // namespace b64pdf::fuzz
