/*
 * Builds the names that output files go through and moves finished files onto them. A document
 * starts under a random hidden name in its final directory, and once it is whole OutputNames
 * renames it to a time-stamped or a numbered name. Both steps find a free name by trying: a name
 * already taken raises EFileExists, which leads to the next candidate until a bound is reached,
 * while other failures leave at once. Names built from a source path or for a hidden file have
 * their stem cut, so that the ending that tells them apart stays complete.
 */
#include "extract/outputs/output_name.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <random>
#include <thread>

#include "platform/errors.h"
#include "platform/path.h"

namespace b64pdf {

namespace {

// 1-based position of the last byte of `s` that is one of `set`; 0 when there is none. Paths are
// UTF-8, in which no delimiter byte occurs inside another character.
std::size_t LastDelimiter(std::string_view set, std::string_view s) {
    // The result is also the length of the prefix through that byte, so substr(0, result) and
    // substr(result) split the path there.
    const std::size_t i = s.find_last_of(set);
    return i == std::string_view::npos ? 0 : i + 1;
}

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The longest start of `stem` that ends at a character boundary and leaves `room` units of a
// name for what follows it. A name that is no UTF-8 (POSIX takes any bytes) is cut at most three
// bytes short.
std::string_view FitStem(std::string_view stem, std::size_t room) {
    // The subtraction is unsigned: a `room` beyond the maximum would wrap to a huge limit, so it
    // gives 0 and an empty stem.
    const std::size_t limit = room < kMaxNameLength ? kMaxNameLength - room : 0;
    std::size_t length = 0, end = 0;
    while (end < stem.size()) {
        // One step is a byte and up to three continuation bytes, so "é" (C3 A9) is kept or dropped
        // whole; the cap keeps a run of stray continuation bytes from counting as one character.
        std::size_t next = end + 1;
        while (next < stem.size() && next - end < 4 && IsContinuation(stem[next])) ++next;
        length += NameLength(stem.substr(end, next - end));
        if (length > limit) break;
        end = next;
    }
    return stem.substr(0, end);
}

std::string TimeStamp(const TSystemTime& t) {
    char stamp[32];
    // The remainders bound each field's width, so the stamp is always 14 characters and fits the
    // buffer.
    std::snprintf(stamp, sizeof stamp, "_%02u_%02u_%02u_%03u_", unsigned{t.Hour} % 100u,
                  unsigned{t.Minute} % 100u, unsigned{t.Second} % 100u,
                  unsigned{t.Millisecond} % 1000u);
    return stamp;
}

// Compares just the fields that TimeStamp prints, since readings that differ elsewhere would give
// the same name.
bool SameReading(const TSystemTime& a, const TSystemTime& b) {
    return a.Hour == b.Hour && a.Minute == b.Minute && a.Second == b.Second &&
           a.Millisecond == b.Millisecond;
}

// The first clock reading after `last` that gives another name: the thread sleeps meanwhile.
TSystemTime NextReading(const TSystemTime& last) {
    TSystemTime now = GetLocalClock();
    while (SameReading(now, last)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        now = GetLocalClock();
    }
    return now;
}

// How many random names a hidden file is tried with.
constexpr int kSideNameAttempts = 100;

constexpr std::string_view kSideMark = ".b64pdf-";
constexpr int kSideLetters = 6;

std::string SideName(const std::string& path, std::mt19937& rng) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::size_t nameStart = LastDelimiter(kPathDelimiters, path);
    const std::string_view name = std::string_view(path).substr(nameStart);
    std::string side = path.substr(0, nameStart) + ".";
    // Room is kept for the leading dot, the mark and the letters: 1 + 8 + 6 = 15.
    side += FitStem(name, 1 + kSideMark.size() + kSideLetters);
    side += kSideMark;
    // The array's size counts its terminating null: 37 - 2 = 35 is the index of the last
    // character, "9".
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    for (int i = 0; i < kSideLetters; ++i) side += kLetters[pick(rng)];
    return side;
}

}  // namespace

std::string MakeOutputFileName(const std::string& sourcePath, const TSystemTime& clock,
                               std::string_view delimiters, unsigned serial) {
    const std::string_view source = sourcePath;
    const std::string withDot = std::string(delimiters) + ".";
    // Searching for delimiters and the dot together keeps a dot in a directory from starting an
    // extension: in "a.b/c" the last hit is "/", so nothing is cut.
    const std::size_t last = LastDelimiter(withDot, source);
    const bool hasExtension = last > 0 && source[last - 1] == '.';
    const std::string_view withoutExtension = hasExtension ? source.substr(0, last - 1) : source;
    // Directory part and base name together are the path without its extension.
    const std::size_t dirEnd = LastDelimiter(delimiters, withoutExtension);
    const std::string_view directory = withoutExtension.substr(0, dirEnd);
    const std::string end = TimeStamp(clock) + (serial > 1 ? std::to_string(serial) : "") + ".pdf";
    const std::string_view baseName = FitStem(withoutExtension.substr(dirEnd), end.size());
    return std::string(directory) + std::string(baseName) + end;
}

std::string MakeOutputFileName(const std::string& sourcePath, const TSystemTime& clock,
                               unsigned serial) {
    return MakeOutputFileName(sourcePath, clock, kPathDelimiters, serial);
}

std::string StampBase(const std::string& sourcePath, const std::string& directory) {
    if (directory.empty()) return sourcePath;
    const std::string name = sourcePath == kStandardStream
                                 ? std::string("stdin")
                                 : sourcePath.substr(sourcePath.find_last_of(kPathDelimiters) + 1);
    return OutputDirectory(sourcePath, directory) + name;
}

std::string OutputDirectory(const std::string& sourcePath, const std::string& directory) {
    // Without a delimiter, npos + 1 wraps to 0 and the prefix is empty; "a/b.txt" gives "a/".
    if (directory.empty())
        return sourcePath.substr(0, sourcePath.find_last_of(kPathDelimiters) + 1);
    if (kPathDelimiters.find(directory.back()) != std::string_view::npos) return directory;
    return directory + kPathDelimiters.front();
}

std::unique_ptr<TFileStream> CreateSideFile(const std::string& path, const std::string& shown,
                                            TFilePermissions permissions) {
    std::mt19937 rng{std::random_device{}()};
    for (int attempt = 1;; ++attempt) {
        try {
            return std::make_unique<TFileStream>(SideName(path, rng), TFileStream::Mode::CreateNew,
                                                 permissions, shown);
        } catch (const EFileExists&) {
            if (attempt == kSideNameAttempts) throw;
        }
    }
}

void OutputNames::TakeStamped(TFileStream& file, const std::string& stampBase,
                              TSystemTime& clock, unsigned serial) {
    for (int attempt = 1;; ++attempt) {
        try {
            // `clock` is the caller's, so a reading advanced here is where the caller's next name
            // can start.
            file.MoveToNew(MakeOutputFileName(stampBase, clock, serial));
            return;
        } catch (const EFileExists&) {
            if (attempt == kStampedNameAttempts) throw;
        }
        clock = NextReading(clock);
    }
}

void OutputNames::TakeNumbered(TFileStream& file, const std::string& directory,
                               const std::string& safeName) {
    // Forgetting costs only tries.
    constexpr std::size_t kRemembered = std::size_t{1} << 16;
    // Must come before the reference below is taken, because clearing the map would leave it
    // dangling.
    if (last_.size() >= kRemembered) last_.clear();
    // A new key starts at 0, so its first try is number 1.
    unsigned& last = last_[directory + safeName];
    for (unsigned number = last + 1;; ++number) {
        try {
            file.MoveToNew(directory + NumberedName(safeName, number));
            // Stored only after the move succeeded, so a failure leaves the remembered number as
            // it was.
            last = number;
            return;
        } catch (const EFileExists&) {
            // Stops before the increment would wrap to 0 and begin the numbers again.
            if (number == UINT_MAX) throw;
        }
    }
}

}  // namespace b64pdf
