/*
 * Keeps a stream's bytes in one block, with a size, a capacity and a position. Writes and size
 * changes go through Reserve before they touch the block, and bytes skipped over are zeroed, so
 * those below the size are always defined.
 */
#include "support/memory_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/errors.h"
#include "platform/memory.h"

namespace b64pdf::test {

namespace {
// The block grows in steps of this many bytes.
constexpr std::size_t kGrowth = 8192;
}  // namespace

TMemoryStream::~TMemoryStream() {
    ReleaseBlock(data_);
}

void TMemoryStream::Reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    const std::size_t rounded = (capacity + kGrowth - 1) / kGrowth * kGrowth;
    // Near the top of the range the sum wraps and the rounded value comes out too small. Otherwise
    // 8193 becomes 16384.
    if (rounded < capacity) throw EOutOfMemory();
    data_ = ResizeBlock(data_, size_, rounded);
    capacity_ = rounded;
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    if (position_ >= size_) return 0;
    const std::size_t n = std::min(count, size_ - position_);
    std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return n;
}

std::size_t TMemoryStream::ReadAt(void* buffer, std::size_t count, std::int64_t offset) {
    const auto at = static_cast<std::size_t>(offset);
    // A negative offset turns huge in the cast, so the sign is tested on the original value.
    if (offset < 0 || at >= size_) return 0;
    const std::size_t n = std::min(count, size_ - at);
    std::memcpy(buffer, data_ + at, n);
    return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0) return 0;
    const std::size_t end = position_ + count;
    if (end < position_) throw EOutOfMemory();
    Reserve(end);
    // Seek may leave the position past the end. With size 10 and position 15, bytes 10 to 14 are
    // zeroed before the write.
    if (position_ > size_) std::memset(data_ + size_, 0, position_ - size_);
    std::memcpy(data_ + position_, buffer, count);
    position_ = end;
    size_ = std::max(size_, end);
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
    std::int64_t base = 0;
    if (origin == SeekOrigin::Current) base = static_cast<std::int64_t>(position_);
    if (origin == SeekOrigin::End) base = static_cast<std::int64_t>(size_);
    const std::int64_t target = base + offset;
    if (target < 0) throw EStreamError("Invalid stream position");
    // No upper limit: reads there give 0, and only a write that has bytes grows the block.
    position_ = static_cast<std::size_t>(target);
    return target;
}

void TMemoryStream::SetSize(std::int64_t size) {
    if (size < 0) throw EStreamError("Invalid stream size");
    const auto n = static_cast<std::size_t>(size);
    Reserve(n);
    // The block never shrinks, so growing after a cut would otherwise bring old bytes back.
    if (n > size_) std::memset(data_ + size_, 0, n - size_);
    size_ = n;
    position_ = std::min(position_, size_);
}

}  // namespace b64pdf::test
