#include "platform/sys_error.h"

#include <cerrno>
#include <cstring>
#include <type_traits>

namespace b64pdf {

int LastErrorCode() {
    return errno;
}

std::string SysErrorMessage(int code) {
    char buffer[256] = {};
    // The GNU and the XSI strerror_r differ in their result; both fill or point to the text.
    auto result = ::strerror_r(code, buffer, sizeof buffer);
    if constexpr (std::is_same_v<decltype(result), char*>) {
        return TrimMessageTail(result);
    } else {
        return TrimMessageTail(buffer);
    }
}

}  // namespace b64pdf
