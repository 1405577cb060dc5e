// Writes a benchmark input: b64pdf-bench-input SHAPE SIZE FILE (SIZE in bytes, or with K, M, G).
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "shapes.h"

namespace {

std::uint64_t ParseSize(const std::string& text) {
    std::size_t used = 0;
    std::uint64_t n = std::stoull(text, &used);
    const std::string unit = text.substr(used);
    if (unit == "K") return n << 10;
    if (unit == "M") return n << 20;
    if (unit == "G") return n << 30;
    if (!unit.empty()) throw std::invalid_argument("unit");
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s mime|lf64|line|blank16 SIZE[K|M|G] FILE\n", argv[0]);
        return 2;
    }
    const auto shape = b64pdf::bench::FindShape(argv[1]);
    if (!shape) {
        std::fprintf(stderr, "unknown shape %s\n", argv[1]);
        return 2;
    }
    std::uint64_t size = 0;
    try {
        size = ParseSize(argv[2]);
    } catch (const std::exception&) {
        std::fprintf(stderr, "bad size %s\n", argv[2]);
        return 2;
    }
    std::FILE* file = std::fopen(argv[3], "wb");
    if (file == nullptr) {
        std::perror(argv[3]);
        return 1;
    }
    // Whole mebibytes at aligned offsets, as a copy writes them: the file then sits in the page
    // cache in large pieces, which makes reading it back cheaper for every program measured.
    constexpr std::size_t kBlock = 1 << 20;
    std::setvbuf(file, nullptr, _IONBF, 0);
    std::string pending;
    bool ok = true;
    const auto flush = [&](std::size_t count) {
        ok = ok && std::fwrite(pending.data(), 1, count, file) == count;
        pending.erase(0, count);
    };
    const std::uint64_t document =
        b64pdf::bench::WriteDocument(*shape, size, [&](std::string_view piece) {
            pending.append(piece);
            if (pending.size() >= 4 * kBlock) flush(pending.size() / kBlock * kBlock);
        });
    flush(pending.size());
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::perror(argv[3]);
        return 1;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(document));
    return 0;
}
