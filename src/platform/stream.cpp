/*
 * Builds the size query and the all-or-nothing write on the virtual Seek and Write.
 */
#include "platform/stream.h"

#include "platform/errors.h"

namespace b64pdf {

std::int64_t TStream::Size() {
    const std::int64_t position = Position();
    const std::int64_t size = Seek(0, SeekOrigin::End);
    // Measuring moved the position, so the caller's is restored.
    SetPosition(position);
    return size;
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
    if (Write(buffer, count) != count) throw EWriteError("Stream write error");
}

}  // namespace b64pdf
