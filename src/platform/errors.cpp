/*
 * Builds failure texts from a caller's phrase, the full path and the system's reason, and adjusts
 * how messages end.
 */
#include "platform/errors.h"

#include "platform/path.h"
#include "platform/sys_error.h"

namespace b64pdf {

std::string FileErrorMessage(const char* what, const std::string& path, int errorCode) {
    return std::string(what) + " \"" + ExpandFileName(path) + "\". " + SysErrorMessage(errorCode);
}

std::string DisplayText(const std::string& message) {
    // Compared unsigned, so that a UTF-8 byte from 0x80 up counts as above "." and gets its full
    // stop.
    if (message.empty() || static_cast<unsigned char>(message.back()) <= '.') return message;
    return message + ".";
}

std::string TrimMessageTail(std::string text) {
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.back());
        // Control characters go too: "Denied.\r\n" becomes "Denied".
        if (c > ' ' && c != '.') break;
        text.pop_back();
    }
    return text;
}

}  // namespace b64pdf
