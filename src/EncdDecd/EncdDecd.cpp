#include "EncdDecd/EncdDecd.h"

#include "EncdDecd/decoder.h"
#include "EncdDecd/group.h"
#include "extract/source_pass.h"

namespace b64pdf {

namespace {

constexpr std::array<std::int32_t, 128> MakeDecodeTable() {
    std::array<std::int32_t, 128> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
        const std::uint8_t v = base64::kValue[i];
        t[i] = v < 64 ? v : 64;
    }
    t[0] = 61;
    return t;
}
}  // namespace

const std::array<std::int32_t, 128> Base64DecodeTable = MakeDecodeTable();

void Base64DecodeStream(TStream& input, TStream& output) {
    // The whole input as one text, read a chunk at a time like the extraction reads it.
    struct Writer final : PassListener {
        explicit Writer(TStream& to) : to_(to) {}
        void OnDecoded(const std::uint8_t* bytes, std::size_t n) override {
            to_.WriteBuffer(bytes, n);
        }
        TStream& to_;
    } writer(output);
    SourcePass(input, input.Position(), -1, ReadMode{false, false}, 0).Run(writer);
}

}  // namespace b64pdf
