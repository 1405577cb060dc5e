/*
 * Plays a stream whose limits and faults come from a script, and logs what is asked of it. The
 * bytes come from memory_ or, when make_ is set, from that function. Read and the parallel ReadAt
 * meet in ReadFrom, and reads and writes alike ask Strikes whether the fault falls on them. The
 * stream keeps its own position_, apart from memory_'s.
 */
#include "support/scripted_stream.h"

#include <algorithm>

#include "platform/errors.h"

namespace b64pdf::test {

ScriptedStream::ScriptedStream(StreamScript script) : script_(script), spared_(script.spared) {}

ScriptedStream::ScriptedStream(std::string_view content, StreamScript script)
    : ScriptedStream(script) {
    // Goes straight to memory_, so position_ stays 0 and neither the log, onWrite nor the fault
    // sees it.
    memory_.WriteBuffer(content.data(), content.size());
    largest_ = content.size();
}

ScriptedStream::ScriptedStream(const Bytes& content, StreamScript script)
    : ScriptedStream(
          std::string_view(reinterpret_cast<const char*>(content.data()), content.size()), script) {
}

ScriptedStream::ScriptedStream(std::uint64_t total, Maker make, StreamScript script)
    : ScriptedStream(script) {
    madeTotal_ = largest_ = total;
    make_ = std::move(make);
}

std::uint64_t ScriptedStream::Size() const {
    return make_ ? madeTotal_ : memory_.DataSize();
}

bool ScriptedStream::Strikes(StreamFault fault, std::uint64_t position, std::size_t count) {
    // The first comparison keeps the unsigned subtraction from wrapping. A call at 100 for 50
    // bytes reaches a fault at 149 but not one at 150, and a call for 0 bytes reaches none.
    const bool reaches = script_.fault == fault && script_.faultAt >= position &&
                         script_.faultAt - position < count;
    if (!reaches) return false;
    // spared_ counts down only on calls that reach the byte; once at 0, every such call is struck.
    if (spared_ == 0) return true;
    --spared_;
    return false;
}

void ScriptedStream::Arm(StreamFault fault, std::uint64_t at, std::size_t spared) {
    script_.fault = fault;
    script_.faultAt = at;
    script_.spared = spared_ = spared;
    // Only the two logs start over: bytesRead_, seeks_, largest_, the position and the content
    // carry on.
    reads_.clear();
    writes_.clear();
}

std::size_t ScriptedStream::ReadFrom(std::uint64_t position, void* buffer, std::size_t count) {
    // Logged before the fault can raise, with the count asked for, so refused and short reads show
    // too.
    reads_.push_back({position, count});
    if (Strikes(StreamFault::RefuseRead, position, count)) throw EReadError(kReadRefused);
    const std::uint64_t size = Size();
    const auto n = static_cast<std::size_t>(
        std::min<std::uint64_t>(count, position < size ? size - position : 0));
    if (make_)
        make_(position, static_cast<std::uint8_t*>(buffer), n);
    else
        memory_.ReadAt(buffer, n, static_cast<std::int64_t>(position));
    bytesRead_ += n;
    return n;
}

std::size_t ScriptedStream::Read(void* buffer, std::size_t count) {
    const std::size_t n = ReadFrom(position_, buffer, count);
    position_ += n;
    return n;
}

std::size_t ScriptedStream::ReadAt(void* buffer, std::size_t count, std::int64_t offset) {
    if (!script_.parallel) return TStream::ReadAt(buffer, count, offset);
    // Parallel reads share the log, the spared count and the byte total, which the lock guards.
    const std::lock_guard lock(reading_);
    return ReadFrom(static_cast<std::uint64_t>(offset), buffer, count);
}

std::size_t ScriptedStream::Write(const void* buffer, std::size_t count) {
    writes_.push_back({position_, count});
    if (make_) throw EWriteError("A made stream cannot be written");
    // Sees the full count, even of a write then refused or cut short. If it raises, nothing is
    // stored.
    if (onWrite) onWrite(std::string_view(static_cast<const char*>(buffer), count));
    if (Strikes(StreamFault::RefuseWrite, position_, count)) throw EWriteError(kWriteRefused);
    if (Strikes(StreamFault::ShortWrite, position_, count))
        count = static_cast<std::size_t>(script_.faultAt - position_);
    // memory_ has a position of its own, which Seek here does not move, so it is set before each
    // write.
    memory_.SetPosition(static_cast<std::int64_t>(position_));
    memory_.Write(buffer, count);
    position_ += count;
    largest_ = std::max<std::uint64_t>(largest_, memory_.DataSize());
    return count;
}

std::int64_t ScriptedStream::Seek(std::int64_t offset, SeekOrigin origin) {
    // Counted first, so a refused seek counts as well.
    ++seeks_;
    if (!script_.seekable) throw EStreamError("Invalid stream position");
    std::int64_t base = 0;
    if (origin == SeekOrigin::Current) base = static_cast<std::int64_t>(position_);
    if (origin == SeekOrigin::End) base = static_cast<std::int64_t>(Size());
    if (base + offset < 0) throw EStreamError("Invalid stream position");
    position_ = static_cast<std::uint64_t>(base + offset);
    return base + offset;
}

void ScriptedStream::SetSize(std::int64_t size) {
    if (!script_.cutBack) throw EStreamError("A pipe cannot be cut back");
    if (make_) throw EStreamError("A made stream cannot be cut back");
    memory_.SetSize(size);
    // memory_ pulls back only its own position when cut, so this one follows by hand.
    position_ = std::min<std::uint64_t>(position_, memory_.DataSize());
    largest_ = std::max<std::uint64_t>(largest_, memory_.DataSize());
}

Bytes ScriptedStream::Content() const {
    return Bytes(memory_.Memory(), memory_.Memory() + memory_.DataSize());
}

}  // namespace b64pdf::test
