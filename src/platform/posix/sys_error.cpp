#include "platform/sys_error.h"

#include <cerrno>
#include <cstring>

namespace b64pdf {

namespace {

// The GNU strerror_r returns its text; the XSI one (musl's, Emscripten's) fills the buffer.
[[maybe_unused]] const char* ErrorText(const char* result, const char*) {
    return result;
}
[[maybe_unused]] const char* ErrorText(int, const char* buffer) {
    return buffer;
}

}  // namespace

int LastErrorCode() {
    return errno;
}

std::string SysErrorMessage(int code) {
    char buffer[256] = {};
    return TrimMessageTail(ErrorText(::strerror_r(code, buffer, sizeof buffer), buffer));
}

}  // namespace b64pdf
