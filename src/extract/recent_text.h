// The text read last, for what stands just before a document: its file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace b64pdf {

// Holds the chunk being read and the last kNameWindow bytes of the text before it. Invariant:
// held_ is the text [heldEnd_ - held_.size(), heldEnd_), and the chunk shown follows it.
class RecentText {
  public:
    // The chunk now read, whose first byte stands at text offset `raw`; valid until Keep.
    void Show(const std::uint8_t* chunk, std::size_t n, std::int64_t raw);
    // The chunk shown is done with: its last bytes are kept.
    void Keep();

    // The kNameWindow bytes of text before offset `end`, as far as they are held (fewer at the
    // text's start, or when `end` lies further back than the text held).
    std::string Before(std::int64_t end) const;

  private:
    std::vector<std::uint8_t> held_;
    std::int64_t heldEnd_ = 0;
    const std::uint8_t* chunk_ = nullptr;
    std::size_t chunkSize_ = 0;
};

}  // namespace b64pdf
