// A stream over one contiguous, growable block of memory: the tests' file that needs no disk.
// Its growth is an allocation that the tests may refuse (platform/memory.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/stream.h"

namespace b64pdf::test {

class TMemoryStream final : public TStream {
  public:
    TMemoryStream() = default;
    ~TMemoryStream() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    // Leaves the position alone: two threads may read at once while nothing writes.
    std::size_t ReadAt(void* buffer, std::size_t count, std::int64_t offset) override;
    bool ReadsInParallel() override { return true; }
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetSize(std::int64_t size) override;
    bool CanCutBack() override { return true; }

    const std::uint8_t* Memory() const { return data_; }
    std::size_t DataSize() const { return size_; }

  private:
    void Reserve(std::size_t capacity);

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t position_ = 0;
};

}  // namespace b64pdf::test
