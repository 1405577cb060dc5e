#include <gtest/gtest.h>

#include <random>

#include "extract/read_ahead.h"
#include "platform/errors.h"
#include "support/fixtures.h"

namespace b64pdf {
namespace {

using test::Bytes;

// A memory stream whose `failAt`-th read (1 = the first) raises EReadError.
class FailingStream final : public TStream {
  public:
    FailingStream(const Bytes& data, int failAt) : failAt_(failAt) {
        inner_.WriteBuffer(data.data(), data.size());
        inner_.SetPosition(0);
    }
    std::size_t Read(void* b, std::size_t n) override {
        if (++reads_ == failAt_) throw EReadError("Cannot read file");
        return inner_.Read(b, n);
    }
    std::size_t Write(const void*, std::size_t) override { return 0; }
    std::int64_t Seek(std::int64_t o, SeekOrigin origin) override { return inner_.Seek(o, origin); }
    void SetSize(std::int64_t) override {}

  private:
    TMemoryStream inner_;
    int failAt_;
    int reads_ = 0;
};

Bytes RandomBytes(std::size_t size) {
    std::mt19937 rng(static_cast<std::uint32_t>(size));
    Bytes b(size);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

TEST(ReadAhead, DeliversTheStreamInOrderFromItsPosition) {
    for (const std::size_t chunk : {1, 7, 4096}) {
        const Bytes data = RandomBytes(50000 + chunk);
        FailingStream source(data, 0);
        source.SetPosition(3);
        ReadAhead reader(source, chunk);
        Bytes got;
        for (auto piece = reader.Next(); !piece.empty(); piece = reader.Next()) {
            EXPECT_LE(piece.size(), chunk);
            got.insert(got.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(got, Bytes(data.begin() + 3, data.end())) << "chunk " << chunk;
    }
}

TEST(ReadAhead, AFailedReadReachesTheCallerWithItsChunk) {
    const Bytes data = RandomBytes(10000);
    FailingStream source(data, 3);
    ReadAhead reader(source, 1000);
    for (std::size_t at = 0; at < 2000; at += 1000) {
        const auto piece = reader.Next();
        EXPECT_EQ(Bytes(piece.begin(), piece.end()),
                  Bytes(data.begin() + at, data.begin() + at + 1000));
    }
    EXPECT_THROW(reader.Next(), EReadError);
}

TEST(ReadAhead, StopsWhenLeftEarly) {
    const Bytes data = RandomBytes(1 << 20);
    FailingStream source(data, 0);
    {
        ReadAhead reader(source, 100);
        const auto first = reader.Next();
        EXPECT_EQ(Bytes(first.begin(), first.end()), Bytes(data.begin(), data.begin() + 100));
    }
    // The helper read a few chunks ahead at most, not the whole stream.
    EXPECT_LT(source.Position(), 100 * 10);
}

}  // namespace
}  // namespace b64pdf
