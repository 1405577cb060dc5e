#include "platform/path.h"

#include <windows.h>

#include <vector>

#include "platform/windows/utf16.h"

namespace b64pdf {

const std::string_view kPathDelimiters = "\\:";

std::string ExpandFileName(const std::string& path) {
    const std::wstring wide = Utf8ToWide(path);
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()),
                                           buffer.data(), nullptr);
        if (n == 0) return path;
        if (n < buffer.size()) return WideToUtf8(std::wstring_view(buffer.data(), n));
        buffer.resize(n + 1);
    }
}

std::string NativeFileName(const std::string& path) {
    return ExpandFileName(path);
}

}  // namespace b64pdf
