// What the file tests ask of files: the system's codes for the usual refusals, and whether a
// file can be opened right now.
#pragma once

#include <filesystem>

namespace b64pdf::test {

// The error codes of this system for a missing file, a missing directory, a file that another
// holds, and a directory opened as a file.
extern const int kNotFound;
extern const int kNoDirectory;
extern const int kHeld;
extern const int kIsDirectory;

// Opening `path` for reading works (true) or is refused because another holds it (false).
bool CanOpen(const std::filesystem::path& path);

}  // namespace b64pdf::test
