#include "EncdDecd/EncdDecd.h"

#include "EncdDecd/decoder.h"
#include "EncdDecd/group.h"
#include "platform/memory.h"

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
// Large reads keep the stream calls few; the block stays small enough for any process.
constexpr std::size_t kChunk = 256 * 1024;

}  // namespace

const std::array<std::int32_t, 128> Base64DecodeTable = MakeDecodeTable();

void Base64DecodeStream(TStream& input, TStream& output) {
    MemoryBlock in(kChunk);
    MemoryBlock out(base64::Decoder::OutputBound(kChunk));
    base64::Decoder decoder;
    for (;;) {
        const std::size_t got = input.Read(in.Data(), in.Size());
        if (got == 0) break;
        output.WriteBuffer(out.Data(), decoder.Update(in.Data(), got, out.Data()));
    }
    output.WriteBuffer(out.Data(), decoder.Finish(out.Data()));
}

}  // namespace b64pdf
