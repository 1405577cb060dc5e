// The system's side of a TFileStream on POSIX: its descriptor and what the open found.
#pragma once

#include "platform/stream.h"

namespace b64pdf {

struct TFileStream::Handle {
    int fd = -1;
    bool regular = false;  // a regular file, not a device, a pipe, a FIFO or a terminal
    ~Handle();
};

}  // namespace b64pdf
