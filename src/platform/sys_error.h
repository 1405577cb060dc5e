// The system's own words for an error code.
#pragma once

#include <string>

namespace b64pdf {

// The error code that the last failed system call left (errno, or GetLastError on Windows).
int LastErrorCode();

// The system's message text for `code`, in UTF-8, with trailing blanks, control characters and
// full stops removed.
std::string SysErrorMessage(int code);

// Removes trailing blanks, control characters and full stops.
std::string TrimMessageTail(std::string text);

}  // namespace b64pdf
