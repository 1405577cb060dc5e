#include "platform/path.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace b64pdf {

const std::string_view kPathDelimiters = "/";

namespace {

std::string CurrentDirectory() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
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
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const auto& part : parts) result += "/" + part;
    if (result.empty() || (!absolute.empty() && absolute.back() == '/')) result += "/";
    return result;
}

std::string NativeFileName(const std::string& path) {
    return path;
}

}  // namespace b64pdf
