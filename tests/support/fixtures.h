// Test material: Base64 encoding, PDF-like documents, temporary directories and files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "support/base64_encoder.h"
#include "support/bytes.h"
#include "support/extraction.h"
#include "support/scripted_stream.h"

namespace b64pdf::test {

Bytes ToBytes(std::string_view text);
Bytes Join(std::initializer_list<Bytes> parts);
std::string ToString(const Bytes& bytes);

// `text` broken into lines of `width` characters, each followed by `eol`.
std::string WrapLines(std::string_view text, std::size_t width, std::string_view eol);

// `text` with "+" and "/" written as the URL-safe alphabet's "-" and "_".
std::string UrlSafe(std::string text);

// `s` `n` times over.
std::string Repeat(std::string_view s, std::size_t n);
// `text` (UTF-8) as UTF-16 with its byte order mark, as Windows tools write it.
std::string Utf16(std::string_view text, bool bigEndian);
// Header lines of `bytes` bytes or more such as mail servers sign with: long values folded over
// lines, each ended by CR LF.
std::string MailSignatures(std::size_t bytes);

// A document: "%PDF-1.7\n", `bodySize` random bytes that hold neither marker, "\n%%EOF": 15
// bytes more than `bodySize`, ending with the trailer.
Bytes MakeDocument(std::size_t bodySize, std::uint32_t seed);
// `size` random bytes that hold neither "%PDF-" nor "%%EOF".
Bytes RandomBody(std::size_t size, std::mt19937& rng);

// `t` moved on by one millisecond.
TSystemTime NextMillisecond(TSystemTime t);

// The UTF-8 form of a path.
std::string Utf8(const std::filesystem::path& path);
std::filesystem::path FromUtf8(std::string_view text);

Bytes ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view content);
void WriteFile(const std::filesystem::path& path, const Bytes& content);

// The names of the entries of `dir`, sorted.
std::vector<std::string> FileNames(const std::filesystem::path& dir);

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / FromUtf8(name); }
    // The files in the directory, by name.
    std::vector<std::string> Files() const;

  private:
    std::filesystem::path path_;
};

}  // namespace b64pdf::test
