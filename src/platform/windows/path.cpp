/*
 * Answers questions about paths, mostly by asking Windows: UTF-8 names become UTF-16 for the call,
 * and names that come back become UTF-8 again. Some answers need only the name or its attributes.
 * Others depend on what the name leads to, and for these a Probe holds the target open while it is
 * asked. A path that the system cannot expand or open comes back unchanged, so callers get no
 * error from here.
 */
#include "platform/path.h"

#include <windows.h>

#include <vector>

#include "platform/windows/utf16.h"

namespace b64pdf {

const std::string_view kPathDelimiters = "\\:";

// Counts UTF-16 units without converting: "a", a three-byte character and a four-byte one are 8
// bytes and give 1 + 1 + 2 = 4.
std::size_t NameLength(std::string_view name) {
    // A character takes one unit, a four-byte one a surrogate pair; a byte that is no part of a
    // character becomes U+FFFD, one unit.
    std::size_t units = 0, pending = 0;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (pending > 0 && (byte & 0xC0) == 0x80) {
            --pending;
            continue;
        }
        // The lead byte tells how many continuation bytes to skip; a stray continuation byte gets
        // 0 and counts as a unit.
        pending = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
        units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::string ExpandFileName(const std::string& path) {
    const std::wstring wide = Utf8ToWide(path);
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()),
                                           buffer.data(), nullptr);
        if (n == 0) return path;
        // On success n leaves out the closing null, so it is below the buffer's size; otherwise it
        // is the size needed, and the loop asks again with more room.
        if (n < buffer.size()) return WideToUtf8(std::wstring_view(buffer.data(), n));
        buffer.resize(n + 1);
    }
}

std::string NativeFileName(const std::string& path) {
    return ExpandFileName(path);
}

bool PathExists(const std::string& path) {
    if (::GetFileAttributesW(Utf8ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = ::GetLastError();
    // Any other error, such as a refused access, still counts as something being there.
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool IsDirectory(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(Utf8ToWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

// What is at `path`, opened without access (which no share mode refuses); none when nothing.
class Probe {
  public:
    // FILE_FLAG_BACKUP_SEMANTICS is what lets a directory be opened too, and links are followed to
    // their target.
    explicit Probe(const std::string& path)
        : h_(::CreateFileW(Utf8ToWide(path).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}
    ~Probe() {
        if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
    }
    // A copy would close the same handle twice.
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    HANDLE Handle() const { return h_; }

  private:
    HANDLE h_;
};

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";

}  // namespace

std::string FinalPathName(const std::string& path) {
    const Probe probe(path);
    if (probe.Handle() == INVALID_HANDLE_VALUE) return path;
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(probe.Handle(), buffer.data(),
                                                    static_cast<DWORD>(buffer.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return path;
        if (n < buffer.size()) {
            std::wstring_view name(buffer.data(), n);
            if (name.substr(0, kLongPrefix.size()) == kLongPrefix)
                name.remove_prefix(kLongPrefix.size());
            return WideToUtf8(name);
        }
        buffer.resize(n + 1);
    }
}

std::string FollowLink(const std::string&) {
    return {};
}

std::string WrittenPath(const std::string& path) {
    return FinalPathName(path);
}

namespace {

// The volume and index of the regular file at `path`; false where it names none.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    // The type is asked first because devices and pipes open as well but have no file index.
    const Probe probe(path);
    return probe.Handle() != INVALID_HANDLE_VALUE &&
           ::GetFileType(probe.Handle()) == FILE_TYPE_DISK &&
           ::GetFileInformationByHandle(probe.Handle(), &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

// Two hard links to one file compare equal, since the index belongs to the file and not to its
// name; a path that cannot be opened equals nothing, even itself.
bool SameRegularFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    return FileIdentity(a, ia) && FileIdentity(b, ib) &&
           ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

// A path that cannot be opened is not special.
bool IsSpecialFile(const std::string& path) {
    const Probe probe(path);
    return probe.Handle() != INVALID_HANDLE_VALUE &&
           ::GetFileType(probe.Handle()) != FILE_TYPE_DISK;
}

}  // namespace b64pdf
