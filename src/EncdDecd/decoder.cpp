/*
 * Drops the skipped characters, then lets the kernel carry an incomplete group between chunks
 * until Finish pads the last.
 */
#include "EncdDecd/decoder.h"

#include "EncdDecd/group.h"

namespace b64pdf::base64 {

Decoder::Decoder(unsigned skip, Kernel kernel) : kernel_(kernel), skip_(skip) {}

std::size_t Decoder::Update(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
    while (skip_ > 0 && n > 0) {
        // Foreign bytes pass uncounted, but "=" counts, its value being 64.
        if (kValue[*in] != kForeign) --skip_;
        ++in;
        --n;
    }
    return kernel_(in, n, out, carry_);
}

std::size_t Decoder::Finish(std::uint8_t* out) {
    if (carry_.count < 2) return carry_.count = 0;
    // With "QQ" carried, the group becomes "QQ==" and yields one byte, 0x41.
    for (std::uint32_t i = carry_.count; i < 4; ++i) carry_.chars[i] = kPad;
    carry_.count = 0;
    return DecodeGroup(carry_.chars, out);
}

}  // namespace b64pdf::base64
