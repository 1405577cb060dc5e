// Paths are UTF-8 strings throughout the program.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace b64pdf {

// The characters that end a directory part in this platform's path syntax: "\" and ":" on
// Windows, "/" elsewhere.
extern const std::string_view kPathDelimiters;

// How long one name in a directory may be: 255 bytes on POSIX file systems, 255 UTF-16 units on
// Windows ones.
inline constexpr std::size_t kMaxNameLength = 255;

// The length of the UTF-8 name `name` as this platform's file systems count it against
// kMaxNameLength.
std::size_t NameLength(std::string_view name);

// `path` made absolute against the current directory, as the system resolves it.
std::string ExpandFileName(const std::string& path);

// The path as this platform's path syntax spells it: on Windows its full form, in which "\"
// ends every directory part, also where it was typed with "/"; elsewhere the path as given.
std::string NativeFileName(const std::string& path);

// Whether something is at `path`, links followed; true also where the system cannot tell, so
// that opening it reports why.
bool PathExists(const std::string& path);

// Whether `path` names a directory, links followed.
bool IsDirectory(const std::string& path);

// `path` with every link in it followed, where it names something; else `path` as given.
std::string FinalPathName(const std::string& path);

// The path that the link at `path` leads to, joined to the link's directory where it is
// relative; empty where no link is there. Always empty on Windows, whose FinalPathName follows
// links.
std::string FollowLink(const std::string& path);

// How many links a path is followed through, as the system does.
inline constexpr int kLinkHops = 40;

// The path that a file written at `path` takes: the links at its last part followed, also where
// the last one leads to nothing yet (its target is what gets made), then as FinalPathName.
std::string WrittenPath(const std::string& path);

// Whether `a` and `b` name one regular file (links followed): false where either names none.
bool SameRegularFile(const std::string& a, const std::string& b);

// As a source path: standard input.
inline constexpr std::string_view kStandardStream = "-";

// Whether `path` names something other than a regular file or a directory: a device, a FIFO, a
// socket, or a descriptor of the process (/dev/stdin, /dev/fd/63). False when nothing is there.
bool IsSpecialFile(const std::string& path);

}  // namespace b64pdf
