// The system's calls under the streams: one read, write or seek on a handle, with no message of
// its own. Each system implements this header (posix/sys_io.cpp, windows/sys_io.cpp); the streams
// build their loops and their failures on it once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/stream.h"

namespace b64pdf {

// A descriptor on POSIX, a HANDLE's value on Windows.
using TSysHandle = std::intptr_t;

// What one call moved: `count` bytes, or the system's error code where `error` is not 0.
struct TSysTransfer {
    std::size_t count = 0;
    int error = 0;
};

// Reads up to `count` bytes, at least one unless the data has ended (count 0, no error: also a
// pipe whose writer closed it). An interrupted call is made again.
TSysTransfer SysRead(TSysHandle handle, void* buffer, std::size_t count);
// The same at `offset` of a file on a disk, whatever its position; two threads may read so at
// once.
TSysTransfer SysReadAt(TSysHandle handle, void* buffer, std::size_t count, std::int64_t offset);
// Writes up to `count` bytes, at least one or an error: a call that stores nothing and reports no
// reason fails as a full disk. An interrupted call is made again.
TSysTransfer SysWrite(TSysHandle handle, const void* buffer, std::size_t count);
// The new position, or -1 where the handle has none or the call fails.
std::int64_t SysSeek(TSysHandle handle, std::int64_t offset, SeekOrigin origin);
// Whether the handle is a file on a disk: not a device, a pipe, a FIFO or a terminal.
bool SysIsFile(TSysHandle handle);
// Whether a write to the handle may wait for another program to take its bytes: a pipe, a FIFO,
// a socket or a terminal.
bool SysWaitsForReader(TSysHandle handle);
// The error code of a cut or a seek on a handle that has no position.
int SysNoPositionError();

// The numbers of the standard streams, as the C library gives them.
inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;

// The handle of the stream that the C library numbers `number` (0 standard input, 1 standard
// output, 2 standard error; any descriptor on POSIX). Looked up at each call: a Windows process
// may swap its standard handles.
TSysHandle SysGivenHandle(int number);
// The handle that a file stream holds.
TSysHandle SysHandleOf(const TFileStream& stream);

}  // namespace b64pdf
