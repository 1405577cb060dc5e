/*
 * Makes the tests' material: byte and text conversions, wrapped and re-encoded text, random
 * documents, and files in temporary directories. Random content depends on the seed or generator
 * passed in alone, so a failing case can be repeated. Files are read and written in binary and a
 * failure throws, while the clean-up of a temporary directory swallows its errors.
 */
#include "support/fixtures.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>

namespace b64pdf::test {

namespace fs = std::filesystem;

Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
std::string ToString(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// `width` must be above 0, as it is the step of the loop. The last line may be shorter but is
// ended as well: 10 characters at width 4 give lines of 4, 4 and 2. Empty text gives no line at
// all.
std::string WrapLines(std::string_view text, std::size_t width, std::string_view eol) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += width) {
        out += text.substr(i, width);
        out += eol;
    }
    return out;
}

std::string UrlSafe(std::string text) {
    for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return text;
}

std::string Repeat(std::string_view s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// Decodes to code points first, then writes each as one or two 16-bit units. `text` must be
// well-formed UTF-8, because the lead byte alone decides how many bytes are taken.
std::string Utf16(std::string_view text, bool bigEndian) {
    std::u32string chars;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the lead byte's payload bits. For E2 82 AC the length is 3 and the mask
        // 0x0F, leaving 2; the two later bytes add six bits each, giving 0x20AC.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) c = c << 6 | (text[i + k] & 0x3F);
        chars += c;
        i += length;
    }
    std::string out;
    const auto unit = [&](char32_t u) {
        const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    unit(0xFEFF);
    for (const char32_t c : chars) {
        if (c < 0x10000) {
            unit(c);
            continue;
        }
        // Above 0xFFFF a surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600, whose upper
        // bits give 0xD83D and whose low ten give 0xDE00.
        unit(0xD800 + ((c - 0x10000) >> 10));
        unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    return out;
}

std::string MailSignatures(std::size_t bytes) {
    std::string headers;
    // The size is checked just before a header starts, so the text ends on a whole header and may
    // run past `bytes` by part of one; 0 gives empty text.
    for (int i = 0; headers.size() < bytes; ++i) {
        headers += i % 2 == 0 ? "ARC-Message-Signature: i=1; a=rsa-sha256; d=example.org; b="
                              : "DKIM-Signature: v=1; a=rsa-sha256; d=example.org; bh=";
        for (int line = 0; line < 8; ++line)
            headers += "\r\n\t" + std::string(70, static_cast<char>('a' + line));
        headers += "\r\n";
    }
    return headers;
}

Bytes RandomBody(std::size_t size, std::mt19937& rng) {
    Bytes body(size);
    // The low byte of each draw is used without a distribution, whose results differ between
    // standard libraries; mt19937's own sequence is fixed by the standard.
    for (auto& b : body) b = static_cast<std::uint8_t>(rng());
    // No "%" at all: then neither marker can occur, nor form with the bytes around the body.
    for (auto& b : body)
        if (b == '%') b = '#';
    return body;
}

// With one seed, a shorter body is the beginning of a longer one, since each byte takes one draw.
Bytes MakeDocument(std::size_t bodySize, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes doc = ToBytes("%PDF-1.7\n");
    const Bytes body = RandomBody(bodySize, rng);
    doc.insert(doc.end(), body.begin(), body.end());
    const Bytes tail = ToBytes("\n%%EOF");
    doc.insert(doc.end(), tail.begin(), tail.end());
    return doc;
}

std::string Utf8(const fs::path& path) {
    // Taken through u8string because the narrow form of a path on Windows follows the code page.
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

fs::path FromUtf8(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + Utf8(path));
    // Stream buffer iterators take each byte as it is, where formatted reading would skip white
    // space.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + Utf8(path));
}

void WriteFile(const fs::path& path, const Bytes& content) {
    WriteFile(path,
              std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

// Each field that overflows returns to 0 and carries into the next: 10:59:59.999 becomes
// 11:00:00.000.
TSystemTime NextMillisecond(TSystemTime t) {
    if (++t.Millisecond < 1000) return t;
    t.Millisecond = 0;
    if (++t.Second < 60) return t;
    t.Second = 0;
    if (++t.Minute < 60) return t;
    t.Minute = 0;
    t.Hour = static_cast<std::uint16_t>((t.Hour + 1) % 24);
    return t;
}

TempDir::TempDir() {
    static std::atomic<unsigned> serial{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The serial number sets apart directories made within one process, even at the same clock
    // reading; the clock value helps to set apart those of different runs.
    path_ = fs::temp_directory_path() /
            ("b64pdf-test-" + std::to_string(stamp) + "-" + std::to_string(serial++));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    // Errors go into `ec`, as an exception leaving a destructor would end the process.
    std::error_code ec;
    // A test may have taken rights from the directory, and without them its entries could not be
    // removed.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::vector<std::string> FileNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(Utf8(e.path().filename()));
    // The directory iterator gives no set order, so sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> TempDir::Files() const {
    return FileNames(path_);
}

}  // namespace b64pdf::test
