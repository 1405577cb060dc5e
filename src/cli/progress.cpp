#include "cli/progress.h"

#include <cstdio>

namespace b64pdf::cli {

namespace {

// "812 B", "3.4 KiB", "1.0 GiB".
std::string Amount(double bytes) {
    static constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    std::size_t unit = 0;
    while (bytes >= 1024 && unit + 1 < std::size(kUnits)) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
    return text;
}

// The columns that UTF-8 `text` takes, a character each.
std::size_t Columns(const std::string& text) {
    std::size_t columns = 0;
    for (const char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return columns;
}

// The end of `name` in at most kNameColumns characters, "..." before it when cut: the line stays
// within a narrow terminal's width, so that redrawing it never wraps.
std::string ShortName(const std::string& name) {
    constexpr std::size_t kNameColumns = 32;
    if (Columns(name) <= kNameColumns) return name;
    std::size_t start = name.size(), columns = 0;
    while (start > 0 && columns < kNameColumns - 3)
        columns += (static_cast<unsigned char>(name[--start]) & 0xC0) != 0x80;
    return "..." + name.substr(start);
}

}  // namespace

ProgressLine::ProgressLine(std::ostream& err, bool shown)
    : err_(err), shown_(shown), start_(Clock::now()) {}

void ProgressLine::File(const std::string& display) {
    readBefore_ += read_;
    read_ = 0;
    size_ = -1;
    file_ = ShortName(display);
}

void ProgressLine::Read(std::int64_t read, std::int64_t size) {
    read_ = read;
    size_ = size;
    if (!shown_) return;
    const Clock::time_point now = Clock::now();
    if (now - start_ < kFirstDraw || now - drawnAt_ < kRedraw) return;
    Draw(now);
}

void ProgressLine::Written() {
    ++written_;
}

void ProgressLine::Draw(Clock::time_point now) {
    drawnAt_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::string line = file_ + ": " + Amount(static_cast<double>(read_));
    if (size_ >= 0) line += " of " + Amount(static_cast<double>(size_));
    line += ", " + std::to_string(written_) + (written_ == 1 ? " document, " : " documents, ");
    line += Amount(static_cast<double>(readBefore_ + read_) / seconds) + "/s";
    const std::size_t columns = Columns(line);
    // What is left of a longer line before is blanked out.
    const std::string blank(drawn_ > columns ? drawn_ - columns : 0, ' ');
    err_ << '\r' << line << blank << std::flush;
    drawn_ = columns;
}

void ProgressLine::Clear() {
    if (drawn_ == 0) return;
    err_ << '\r' << std::string(drawn_, ' ') << '\r' << std::flush;
    drawn_ = 0;
}

}  // namespace b64pdf::cli
