/*
 * Queues bytes in order across a memory block and a temporary file, so that Append adds at the
 * back and Take drains from the front, memory before file. Once an append has spilled, later ones
 * follow it into the file even if memory has room, as order would break otherwise. Draining the
 * file resets both parts, and memory serves again.
 */
#include "extract/pass/hold_buffer.h"

#include <algorithm>
#include <cstring>

#include "extract/pass/sizes.h"
#include "platform/errors.h"
#include "platform/memory.h"

namespace b64pdf {

namespace {
constexpr std::size_t kDoublingEnd = 1 << 20;
}  // namespace

HoldBuffer::~HoldBuffer() {
    ReleaseBlock(mem_);
}

bool HoldBuffer::Append(const std::uint8_t* bytes, std::size_t count, std::size_t memoryLimit,
                        bool spill) {
    if (count == 0) return true;
    if (memFront_ > 0 && fileSize_ == fileFront_) {
        // Bytes taken from the front leave their room to new ones.
        std::memmove(mem_, mem_ + memFront_, memSize_ - memFront_);
        memSize_ -= memFront_;
        memFront_ = 0;
    }
    // The bytes are never split: an append that does not fit whole goes whole to the file or is
    // refused.
    if (fileSize_ == fileFront_ && memSize_ + count <= std::max(memoryLimit, memSize_)) {
        if (memSize_ + count > memCapacity_) {
            // Past a megabyte the room grows to the limit at once: the system makes its pages
            // only as they are touched, so the memory held still grows with the bytes, and none
            // is moved again.
            std::size_t capacity = std::max(memSize_ + count, 2 * memCapacity_);
            // With a limit of 64 MB, a full block of 600,000 bytes would double to 1,200,000,
            // which is past 1,048,576, so it gets the 64 MB.
            if (capacity > kDoublingEnd) capacity = memoryLimit;
            capacity = std::min(capacity, memoryLimit);
            mem_ = ResizeBlock(mem_, memSize_, capacity);
            memCapacity_ = capacity;
        }
        std::memcpy(mem_ + memSize_, bytes, count);
        memSize_ += count;
        return true;
    }
    if (!spill) return false;
    if (!file_) file_ = TFileStream::CreateTemporary();
    // Take moves the file's position to the front, so each write seeks back to the end.
    file_->SetPosition(fileSize_);
    file_->WriteBuffer(bytes, count);
    fileSize_ += static_cast<std::int64_t>(count);
    return true;
}

void HoldBuffer::Take(std::uint64_t count, const ByteSink& put) {
    // Checked before anything is handed on; it also ensures that a count left after memory is in
    // the file, so `file_` exists below.
    if (count > Size()) throw EStreamError("More bytes were asked of the held ones than are held");
    const auto fromMemory =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, memSize_ - memFront_));
    if (fromMemory > 0) put(mem_ + memFront_, fromMemory);
    memFront_ += fromMemory;
    count -= fromMemory;
    if (memFront_ == memSize_) memFront_ = memSize_ = 0;
    if (count == 0) return;
    MemoryBlock block(static_cast<std::size_t>(std::min<std::uint64_t>(count, bufferSizes.chunk)));
    file_->SetPosition(fileFront_);
    while (count > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count, block.Size()));
        if (file_->Read(block.Data(), want) != want)
            throw EReadError("Cannot read the temporary file of the held bytes");
        put(block.Data(), want);
        // Advanced only after `put` returns: if it throws, this block is still held.
        fileFront_ += static_cast<std::int64_t>(want);
        count -= want;
    }
    if (fileFront_ == fileSize_) Clear();
}

void HoldBuffer::Clear() {
    memFront_ = memSize_ = 0;
    if (file_ && fileSize_ > 0) file_->SetSize(0);
    fileFront_ = fileSize_ = 0;
}

void HoldBuffer::Release() {
    Clear();
    ReleaseBlock(mem_);
    mem_ = nullptr;
    memCapacity_ = 0;
}

}  // namespace b64pdf
