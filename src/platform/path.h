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

// The path as this platform's path syntax spells it: on Windows its full form, in which "\"
// ends every directory part, also where it was typed with "/"; elsewhere the path as given.
std::string NativeFileName(const std::string& path);

}  // namespace b64pdf
