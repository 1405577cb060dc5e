// What the fuzz targets share: a failed check prints what disagreed and aborts, which libFuzzer
// and the replayer both report as a crash with the input that caused it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace b64pdf::fuzz {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] inline void Fail(const char* what, const char* detail = "") {
    std::fprintf(stderr, "fuzz check failed: %s%s%s\n", what, *detail ? ": " : "", detail);
    std::abort();
}

inline void Check(bool ok, const char* what, const char* detail = "") {
    if (!ok) Fail(what, detail);
}

// A few bits at a time from the front of the input, for the choices a target makes; zeros once
// the bytes run out.
class Choices {
  public:
    Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    unsigned Byte() { return at_ < size_ ? data_[at_++] : 0u; }
    std::size_t Used() const { return at_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace b64pdf::fuzz
