#include "extract/layer_filter.h"

namespace b64pdf {

namespace {
constexpr std::array<bool, 256> MakeRunTable() {
    std::array<bool, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<std::size_t>(c)] = true;
    for (int c = 'a'; c <= 'z'; ++c) t[static_cast<std::size_t>(c)] = true;
    for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = true;
    for (const char c : {'+', '/', '-', '_', '=', '\r', '\n', ' ', '\t', '\0', '\\', '&', '#', ';'})
        t[static_cast<std::uint8_t>(c)] = true;
    return t;
}
constexpr std::array<bool, 256> kRun = MakeRunTable();
}  // namespace

bool InLayerRun(std::uint8_t b) {
    return kRun[b];
}

// A run that reaches kLayerRun bytes, after `run` bytes that end at `i`, takes in the byte at
// i + kLayerRun - run - 1: where that byte may not stand, no run reaches the length before it,
// and the look goes on past it. Random bytes are passed over nearly a run's length at a time.
std::optional<std::size_t> LayerFilter::Look(const std::uint8_t* bytes, std::size_t n) {
    if (found_) return std::nullopt;
    std::size_t i = 0, run = tail_;
    for (;;) {
        const std::size_t probe = i + (kLayerRun - run) - 1;
        if (probe >= n) {
            std::size_t k = n;
            while (k > i && kRun[bytes[k - 1]]) --k;
            tail_ = k == i ? run + (n - i) : n - k;
            return std::nullopt;
        }
        if (!kRun[bytes[probe]]) {
            i = probe + 1;
            run = 0;
            continue;
        }
        std::size_t k = probe;
        while (k > i && kRun[bytes[k - 1]]) --k;
        if (k == i) {
            found_ = true;
            return probe + 1;
        }
        run = probe + 1 - k;
        i = probe + 1;
    }
}

}  // namespace b64pdf
