/*
 * Answers questions about POSIX paths: how a name expands, whether something stands there, and
 * which file a write to it reaches. ExpandFileName works on the text and asks the system only for
 * the current directory, while FollowLink and FinalPathName look at the file system. WrittenPath
 * builds on those two. No file is held open, so an answer describes only the moment of the call.
 */
#include "platform/path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include <cerrno>
#include <vector>

namespace b64pdf {

const std::string_view kPathDelimiters = "/";

std::size_t NameLength(std::string_view name) {
    return name.size();
}

namespace {

std::string CurrentDirectory() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        // Only a buffer that is too small is worth another try; on other failures, such as a
        // removed directory, the root stands in.
        if (errno != ERANGE) return "/";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace

// Joins a relative path to the current directory and folds "." and ".." lexically, as
// GetFullPathName does on Windows.
std::string ExpandFileName(const std::string& path) {
    const std::string absolute =
        !path.empty() && path[0] == '/' ? path : CurrentDirectory() + "/" + path;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= absolute.size()) {
        std::size_t end = absolute.find('/', start);
        if (end == std::string::npos) end = absolute.size();
        const std::string part = absolute.substr(start, end - start);
        // At the root ".." has nothing to drop and is ignored: "/../a//b/./c/.." gives "/a/b".
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const auto& part : parts) result += "/" + part;
    // A trailing slash survives the folding, and a path with no parts left is the root itself.
    if (result.empty() || (!absolute.empty() && absolute.back() == '/')) result += "/";
    return result;
}

std::string NativeFileName(const std::string& path) {
    return path;
}

bool PathExists(const std::string& path) {
    struct stat st {};
    // A failure such as a directory that may not be searched counts as existing, since it does not
    // prove the name free. A link whose target is gone counts as absent.
    return ::stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FinalPathName(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

std::string FollowLink(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    // The size is only a first guess: some links, such as those in /proc, report 0.
    std::vector<char> buffer(static_cast<std::size_t>(st.st_size) + 1);
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) return {};
        // readlink cuts a long target without an error and adds no terminator, so a completely
        // full buffer may hold a partial target and is doubled.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            const std::string target(buffer.data(), static_cast<std::size_t>(n));
            if (target.empty() || target[0] == '/') return target;
            // A relative target counts from the link's own directory: "/a/link" to "b" gives
            // "/a/b". Without a slash, npos + 1 wraps to 0 and nothing is prefixed.
            return path.substr(0, path.find_last_of('/') + 1) + target;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string WrittenPath(const std::string& path) {
    std::string at = path;
    // Following by hand also reaches a target that does not exist yet, where realpath would fail.
    // The limit ends a circle of links.
    for (int hop = 0; hop < kLinkHops; ++hop) {
        std::string next = FollowLink(at);
        if (next.empty()) break;
        at = std::move(next);
    }
    return FinalPathName(at);
}

bool SameRegularFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && S_ISREG(sa.st_mode) &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The trees in which names stand for devices and the process's own descriptors.
constexpr std::string_view kDeviceTrees[] = {"/dev/", "/proc/"};

}  // namespace

bool IsSpecialFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return true;
    // /dev/stdin of a shell that redirected a file is that regular file; it still has no
    // directory of its own.
    const std::string full = ExpandFileName(path);
    // The trees end in a slash, so "/devel/x" does not match.
    for (const std::string_view tree : kDeviceTrees)
        if (StartsWith(full, tree)) return true;
    return false;
}

}  // namespace b64pdf
