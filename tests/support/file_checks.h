// What the file tests ask of files: the system's codes for the usual refusals, and whether a
// file can be opened right now.
#pragma once

#include <filesystem>
#include <string>

#include "platform/errors.h"
#include "support/fixtures.h"

namespace b64pdf::test {

// The error codes of this system for a missing file, a missing directory, a file that another
// holds, and a directory opened as a file.
extern const int kNotFound;
extern const int kNoDirectory;
extern const int kHeld;
extern const int kIsDirectory;

// Opening `path` to write into it, which needs it held by nobody, works (true) or is refused
// (false).
bool CanOpen(const std::filesystem::path& path);

// A symbolic link at `link` to the file `target`; false where the system (or Wine) has none.
bool MakeFileLink(const std::filesystem::path& target, const std::filesystem::path& link);

// What -o refuses with when `output` names the source itself.
std::string SourceAsOutputFailure(const std::string& output);

// `document` as MIME Base64 (76 characters and CRLF a line) between `before` and `after`.
void WriteEncoded(const std::filesystem::path& path, const Bytes& document,
                  const std::string& before = "", const std::string& after = "");

#ifndef _WIN32
// POSIX: the small file system that scripts/test.sh mounts (as root) and names in
// B64PDF_FULL_DISK_DIR, for the tests that fill one; empty when there is none (kNoSmallDisk says
// why), and a failure of the test when it is no small one.
std::string SmallDisk();
inline constexpr const char* kNoSmallDisk =
    "B64PDF_FULL_DISK_DIR is not set: scripts/test.sh mounts a small tmpfs and sets it (as root)";

// POSIX: while it lives, files of this process may grow to `bytes` at most, and SIGXFSZ is
// ignored as b64pdf-cli ignores it: a write past the limit fails with EFBIG.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    unsigned long long savedSoft_;
    void (*savedHandler_)(int);
};
#endif

// The message of the failure of kind E that `f` raises, or what went otherwise.
template <class E, class F>
std::string FailureOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.Message();
    } catch (const Exception& e) {
        return "wrong kind: " + e.Message();
    }
    return "no failure";
}

}  // namespace b64pdf::test
