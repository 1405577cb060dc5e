// Paths are UTF-8 strings throughout the program.
#pragma once

#include <string>
#include <string_view>

namespace b64pdf {

// The characters that end a directory part in this platform's path syntax: "\" and ":" on
// Windows, "/" elsewhere.
extern const std::string_view kPathDelimiters;

// `path` made absolute against the current directory, as the system resolves it.
std::string ExpandFileName(const std::string& path);

// Removes the file; true when it is gone.
bool DeleteFileAt(const std::string& path);

}  // namespace b64pdf
