// The system's side of a TFileStream on Windows: its handle and what the open found.
#pragma once

#include <windows.h>

#include "platform/stream.h"

namespace b64pdf {

struct TFileStream::Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    bool disk = false;  // a file on a disk, not a device, a pipe or the console
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
};

}  // namespace b64pdf
