/*
 * Turns Windows error codes into UTF-8 text. The code must be fetched before another system call
 * replaces it.
 */
#include "platform/sys_error.h"

#include <windows.h>

#include "platform/windows/utf16.h"

namespace b64pdf {

int LastErrorCode() {
    return static_cast<int>(::GetLastError());
}

std::string SysErrorMessage(int code) {
    // FormatMessageW allocates the text and stores its address here, hence the cast below; it is
    // freed once converted.
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
            FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (n == 0 || text == nullptr) return {};
    std::string message = WideToUtf8(std::wstring_view(text, n));
    ::LocalFree(text);
    return TrimMessageTail(std::move(message));
}

}  // namespace b64pdf
