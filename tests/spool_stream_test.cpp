// The spool over an input that cannot seek: reading goes back to any place already read and
// gets the same bytes, past the end of what was read it reads on, and it is never written.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/errors.h"
#include "platform/stream.h"
#include "support/file_checks.h"
#include "support/fixtures.h"

namespace b64pdf {
namespace {

using test::Bytes;

Bytes ReadAt(TStream& s, std::int64_t position, std::size_t count) {
    s.SetPosition(position);
    Bytes got(count);
    got.resize(s.Read(got.data(), count));
    return got;
}

TEST(SpoolStream, GoesBackToAnyPlaceReadAndReadsOnPastIt) {
    std::mt19937 rng(7);
    Bytes input(1 << 20);
    for (auto& b : input) b = static_cast<std::uint8_t>(rng());
    auto pipe = std::make_unique<test::ScriptedStream>(input, test::kPipe);
    const test::ScriptedStream& oneWay = *pipe;
    TSpoolStream spool(std::move(pipe));
    const auto slice = [&](std::size_t from, std::size_t count) {
        const std::size_t end = std::min(input.size(), from + count);
        return Bytes(input.begin() + static_cast<std::ptrdiff_t>(from),
                     input.begin() + static_cast<std::ptrdiff_t>(end));
    };
    // Forward, back to the start, across the end of what was read, and past it.
    EXPECT_EQ(ReadAt(spool, 0, 300000), slice(0, 300000));
    EXPECT_EQ(oneWay.BytesRead(), 300000u);
    EXPECT_EQ(ReadAt(spool, 0, 1000), slice(0, 1000));
    EXPECT_EQ(ReadAt(spool, 299990, 20), slice(299990, 20));
    EXPECT_EQ(oneWay.BytesRead(), 300010u);
    EXPECT_EQ(ReadAt(spool, 700000, 10), slice(700000, 10));
    EXPECT_EQ(spool.Position(), 700010);
    // The end: its size, then reads there give nothing; the start is still there.
    EXPECT_EQ(spool.Size(), static_cast<std::int64_t>(input.size()));
    EXPECT_EQ(oneWay.BytesRead(), input.size());
    EXPECT_TRUE(ReadAt(spool, static_cast<std::int64_t>(input.size()), 10).empty());
    EXPECT_EQ(ReadAt(spool, 123, 1 << 20), slice(123, 1 << 20));
    EXPECT_EQ(test::FailureOf<EWriteError>([&] { spool.WriteBuffer("x", 1); }),
              "The input cannot be written");
}

}  // namespace
}  // namespace b64pdf
