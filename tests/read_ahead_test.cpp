// A stream read ahead on a thread of its own gives what the stream itself gives: the same bytes
// wherever the reading goes, and a failed read where the reading comes to it, not before.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "platform/errors.h"
#include "platform/read_ahead.h"
#include "support/allocations.h"
#include "support/file_checks.h"
#include "support/fixtures.h"

namespace b64pdf {
namespace {

using test::Bytes;
using test::ScriptedStream;

constexpr std::size_t kBlock = 4096;

Bytes RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

// Reads, spans and seeks of every kind in a random order, each checked against the bytes.
TEST(ReadAhead, GivesTheStreamsBytesWhereverTheReadingGoes) {
    for (const std::size_t size : {std::size_t{0}, kBlock, 5 * kBlock, 5 * kBlock + 17}) {
        SCOPED_TRACE(size);
        const Bytes input = RandomBytes(size, static_cast<unsigned>(size));
        TReadAheadStream s(std::make_unique<ScriptedStream>(input), kBlock, 3);
        std::mt19937 rng(5);
        std::int64_t at = 0;
        for (int step = 0; step < 2000; ++step) {
            const auto n = static_cast<std::size_t>(rng() % (3 * kBlock));
            const auto left = static_cast<std::size_t>(static_cast<std::int64_t>(size) - at);
            switch (rng() % 6) {
                case 0:
                case 1: {
                    Bytes got(n);
                    ASSERT_EQ(s.Read(got.data(), n), std::min(n, left));
                    got.resize(std::min(n, left));
                    ASSERT_TRUE(std::equal(got.begin(), got.end(), input.begin() + at));
                    at += static_cast<std::int64_t>(got.size());
                    break;
                }
                case 2:
                case 3: {
                    std::size_t got = 0;
                    const std::uint8_t* bytes = s.ReadSpan(nullptr, n, got);
                    ASSERT_LE(got, std::min(n, left));
                    // Short only where the stream ends or the caller asked for none.
                    ASSERT_EQ(got == 0, n == 0 || left == 0);
                    ASSERT_TRUE(std::equal(bytes, bytes + got, input.begin() + at));
                    at += static_cast<std::int64_t>(got);
                    break;
                }
                case 4:
                    at = static_cast<std::int64_t>(rng() % (size + 1));
                    ASSERT_EQ(s.Seek(at, SeekOrigin::Begin), at);
                    break;
                default:
                    ASSERT_EQ(s.Size(), static_cast<std::int64_t>(size));
                    ASSERT_EQ(s.Position(), at);
                    break;
            }
        }
    }
}

TEST(ReadAhead, AFailedReadIsRaisedWhereTheReadingComesToIt) {
    const Bytes input = RandomBytes(10 * kBlock, 3);
    for (const std::uint64_t fault : {std::uint64_t{0}, std::uint64_t{kBlock - 1},
                                      std::uint64_t{3 * kBlock}, std::uint64_t{9 * kBlock + 5}}) {
        SCOPED_TRACE(fault);
        auto scripted = std::make_unique<ScriptedStream>(input);
        scripted->Arm(test::StreamFault::RefuseRead, fault);
        TReadAheadStream s(std::move(scripted), kBlock, 3);
        // Every block before the failed one comes whole, then the failure.
        const std::size_t whole = fault / kBlock * kBlock;
        Bytes got(whole);
        ASSERT_EQ(s.Read(got.data(), whole), whole);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), input.begin()));
        EXPECT_EQ(test::FailureOf<EReadError>([&] { s.Read(got.data(), 1); }), test::kReadRefused);
        EXPECT_EQ(test::FailureOf<EReadError>([&] { s.Read(got.data(), 1); }), test::kReadRefused);
    }
    // A failure ahead of where the reading stops is never raised; nor one it seeks away from.
    auto scripted = std::make_unique<ScriptedStream>(input);
    scripted->Arm(test::StreamFault::RefuseRead, 2 * kBlock);
    TReadAheadStream s(std::move(scripted), kBlock, 3);
    Bytes got(kBlock);
    ASSERT_EQ(s.Read(got.data(), kBlock), kBlock);
    s.SetPosition(5 * kBlock);
    ASSERT_EQ(s.Read(got.data(), kBlock), kBlock);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), input.begin() + 5 * kBlock));
}

TEST(ReadAhead, MemoryRefusedForItsBlocksFailsWithOutOfMemoryAndHoldsNone) {
    const std::size_t before = test::LiveBlocks();
    test::FailAllocationAfter(2);
    EXPECT_EQ(test::FailureOf<EOutOfMemory>([] {
                  TReadAheadStream s(std::make_unique<ScriptedStream>(Bytes(100)), kBlock, 3);
              }),
              "Out of memory");
    test::FailAllocationAfter(0);
    EXPECT_EQ(test::LiveBlocks(), before);
}

}  // namespace
}  // namespace b64pdf
