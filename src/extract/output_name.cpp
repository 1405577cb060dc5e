#include "extract/output_name.h"

#include <cstdio>

#include "platform/path.h"

namespace b64pdf {

namespace {

// 1-based position of the last byte of `s` that is one of `set`; 0 when there is none. Paths are
// UTF-8, in which no delimiter byte occurs inside another character.
std::size_t LastDelimiter(std::string_view set, std::string_view s) {
    const std::size_t i = s.find_last_of(set);
    return i == std::string_view::npos ? 0 : i + 1;
}

std::string TimeStamp(const TSystemTime& t) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "_%02u_%02u_%02u_%03u_", unsigned{t.Hour} % 100u,
                  unsigned{t.Minute} % 100u, unsigned{t.Second} % 100u,
                  unsigned{t.Millisecond} % 1000u);
    return stamp;
}

}  // namespace

std::string MakeOutputFileName(const std::string& sourcePath, const TSystemTime& clock,
                               std::string_view delimiters) {
    const std::string_view source = sourcePath;
    const std::string withDot = std::string(delimiters) + ".";
    const std::size_t last = LastDelimiter(withDot, source);
    const bool hasExtension = last > 0 && source[last - 1] == '.';
    const std::string_view withoutExtension = hasExtension ? source.substr(0, last - 1) : source;
    // Directory part and base name together are the path without its extension.
    const std::size_t dirEnd = LastDelimiter(delimiters, withoutExtension);
    const std::string_view directory = withoutExtension.substr(0, dirEnd);
    const std::string_view baseName = withoutExtension.substr(dirEnd);
    return std::string(directory) + std::string(baseName) + TimeStamp(clock) + ".pdf";
}

std::string MakeOutputFileName(const std::string& sourcePath, const TSystemTime& clock) {
    return MakeOutputFileName(sourcePath, clock, kPathDelimiters);
}

}  // namespace b64pdf
