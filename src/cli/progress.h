// The progress line of a long run, on a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace b64pdf::cli {

// One line on standard error, drawn once the run has gone on for kFirstDraw and redrawn at most
// every kRedraw: the file, how much of it is read (of how much, where known), the documents
// written so far and the rate. Invariant: drawn_ is the width of the line now shown (0: none),
// which Clear blanks out.
class ProgressLine {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kFirstDraw = std::chrono::seconds(1);
    static constexpr Clock::duration kRedraw = std::chrono::milliseconds(100);

    // `shown`: whether the line goes to `err` at all (a terminal, and not --quiet).
    ProgressLine(std::ostream& err, bool shown);
    ~ProgressLine() { Clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool Shown() const { return shown_; }
    // A FILE begins; `display` is its name as printed.
    void File(const std::string& display);
    // `read` bytes of the FILE (of `size`, -1 when unknown) are read.
    void Read(std::int64_t read, std::int64_t size);
    // A document is written whole.
    void Written();
    // Takes the line away, before anything else is written to the terminal.
    void Clear();

  private:
    void Draw(Clock::time_point now);

    std::ostream& err_;
    bool shown_;
    Clock::time_point start_;
    Clock::time_point drawnAt_{};
    std::string file_;
    std::int64_t read_ = 0, size_ = -1;
    std::int64_t readBefore_ = 0;  // bytes read of the FILEs before this one
    std::uint64_t written_ = 0;
    std::size_t drawn_ = 0;
};

}  // namespace b64pdf::cli
