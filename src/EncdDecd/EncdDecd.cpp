#include "EncdDecd/EncdDecd.h"

#include "EncdDecd/decoder.h"
#include "platform/memory.h"

namespace b64pdf {

namespace {
// The input is read in blocks that stay in a core's cache with their decoded bytes.
constexpr std::size_t kBlock = 64 << 10;
}  // namespace

void Base64DecodeStream(TStream& input, TStream& output) {
    MemoryBlock in(kBlock), out(base64::Decoder::OutputBound(kBlock));
    base64::Decoder decoder;
    for (;;) {
        const std::size_t got = input.Read(in.Data(), in.Size());
        if (got == 0) break;
        output.WriteBuffer(out.Data(), decoder.Update(in.Data(), got, out.Data()));
    }
    output.WriteBuffer(out.Data(), decoder.Finish(out.Data()));
}

}  // namespace b64pdf
