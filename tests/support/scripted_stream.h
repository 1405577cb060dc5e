// The stream that stands in for a file, a pipe or a device in the tests: what it allows, where it
// fails and what it records are set by the test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/stream.h"
#include "support/bytes.h"
#include "support/memory_stream.h"

namespace b64pdf::test {

// What a fault raises: the file streams' own messages.
inline constexpr char kReadRefused[] = "Cannot read file \"source\". Input/output error";
inline constexpr char kWriteRefused[] = "Cannot write file \"output\". No space left on device";

enum class StreamFault {
    None,
    // A read that reaches the byte raises EReadError(kReadRefused), as a bad sector does.
    RefuseRead,
    // A write that reaches the byte raises EWriteError(kWriteRefused).
    RefuseWrite,
    // A write that reaches the byte stores only the bytes before it, as a full disk does.
    ShortWrite,
};

struct StreamScript {
    // False: read or written only in order, as a pipe; Seek raises and CanSeek() is false.
    bool seekable = true;
    // False: SetSize raises and CanCutBack() is false, as for a pipe or a terminal.
    bool cutBack = true;
    // True: two threads may read at places of their own at once, as in a file on a disk.
    bool parallel = false;
    // True: a write may wait for another program, as into a pipe.
    bool waits = false;
    StreamFault fault = StreamFault::None;
    // The byte of the stream where the fault strikes, counted from 0.
    std::uint64_t faultAt = 0;
    // How many calls reach that byte unharmed before one is struck (a byte read again).
    std::size_t spared = 0;
};

// A pipe: written or read once, in order, never sought or cut back.
inline constexpr StreamScript kPipe{.seekable = false, .cutBack = false, .waits = true};

class ScriptedStream final : public TStream {
  public:
    explicit ScriptedStream(StreamScript script = {});
    // A stream that holds `content`, at its start.
    explicit ScriptedStream(std::string_view content, StreamScript script = {});
    ScriptedStream(const Bytes& content, StreamScript script = {});
    // A stream of `total` bytes made as they are read, never stored: `make` fills `out` with the
    // `count` bytes from `position`. It cannot be written.
    using Maker = std::function<void(std::uint64_t position, std::uint8_t* out, std::size_t count)>;
    ScriptedStream(std::uint64_t total, Maker make, StreamScript script = {});

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t ReadAt(void* buffer, std::size_t count, std::int64_t offset) override;
    bool ReadsInParallel() override { return script_.parallel; }
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetSize(std::int64_t size) override;
    bool CanCutBack() override { return script_.cutBack; }
    bool CanSeek() override { return script_.seekable; }
    bool WaitsForReader() override { return script_.waits; }

    // Sets the fault anew, the calls recorded so far forgotten.
    void Arm(StreamFault fault, std::uint64_t at, std::size_t spared = 0);

    // Handed the bytes of each write before they are stored: to look at the world as the output
    // sees it at that moment, or to raise.
    std::function<void(std::string_view bytes)> onWrite;

    // One call of Read or Write: where it began and how many bytes it asked for.
    struct Call {
        std::uint64_t position;
        std::size_t count;
    };
    const std::vector<Call>& Reads() const { return reads_; }
    const std::vector<Call>& Writes() const { return writes_; }
    std::uint64_t BytesRead() const { return bytesRead_; }
    std::size_t Seeks() const { return seeks_; }
    // The largest size the stream ever had.
    std::uint64_t Largest() const { return largest_; }
    Bytes Content() const;

  private:
    bool Strikes(StreamFault fault, std::uint64_t position, std::size_t count);
    std::size_t ReadFrom(std::uint64_t position, void* buffer, std::size_t count);
    std::uint64_t Size() const;

    StreamScript script_;
    TMemoryStream memory_;
    std::uint64_t madeTotal_ = 0;
    Maker make_;
    std::uint64_t position_ = 0;
    std::size_t spared_ = 0;
    std::vector<Call> reads_, writes_;
    std::uint64_t bytesRead_ = 0;
    std::size_t seeks_ = 0;
    std::uint64_t largest_ = 0;
    std::mutex reading_;  // for reads at places of their own
};

}  // namespace b64pdf::test
