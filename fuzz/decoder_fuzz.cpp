// Every decoding kernel of this build against the literal block algorithm, whole and in chunks
// whose sizes come from the input; every kernel's finder of special bytes against the bytes that
// may stand in Base64 text, written out here, and its plain decoder against the two; also
// Base64DecodeStream over memory streams.
//
// Input: one byte that picks the skip (low two bits) and seeds the chunk sizes, then the text.
#include <algorithm>
#include <cstring>
#include <memory>

#include "EncdDecd/EncdDecd.h"
#include "EncdDecd/decoder.h"
#include "model.h"
#include "support/scripted_stream.h"

namespace b64pdf::fuzz {
namespace {

// Decodes with `kernel`, fed in chunks of 0 to 1,023 bytes drawn from `seed`. Each chunk and each
// output area lies in a heap block of exactly its size, so that AddressSanitizer sees a kernel
// read or write past either.
Bytes Chunked(base64::Kernel kernel, const std::uint8_t* text, std::size_t size, unsigned skip,
              std::size_t seed) {
    base64::Decoder decoder(skip, kernel);
    Bytes out;
    std::size_t at = 0;
    std::uint32_t state = static_cast<std::uint32_t>(seed) * 2654435761u + 1u;
    while (at < size) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        // Mostly short chunks, now and then one large enough for the wide kernels' main loops.
        std::size_t n = (state & 7) == 0 ? (state >> 8) % 1024 : (state >> 8) % 128;
        n = std::min(n, size - at);
        auto chunk = std::make_unique<std::uint8_t[]>(n);
        std::memcpy(chunk.get(), text + at, n);
        const std::size_t room = base64::Decoder::OutputBound(n);
        auto area = std::make_unique<std::uint8_t[]>(room);
        const std::size_t got = decoder.Update(chunk.get(), n, area.get());
        Check(got <= room, "a kernel reported more bytes than the output bound");
        out.insert(out.end(), area.get(), area.get() + got);
        at += n;
    }
    auto last = std::make_unique<std::uint8_t[]>(3);
    const std::size_t got = decoder.Finish(last.get());
    Check(got <= 2, "Finish reported more than two bytes");
    out.insert(out.end(), last.get(), last.get() + got);
    return out;
}

Bytes Whole(base64::Kernel kernel, const std::uint8_t* text, std::size_t size, unsigned skip) {
    base64::Decoder decoder(skip, kernel);
    auto copy = std::make_unique<std::uint8_t[]>(size);
    if (size > 0) std::memcpy(copy.get(), text, size);
    auto area = std::make_unique<std::uint8_t[]>(base64::Decoder::OutputBound(size) + 3);
    std::size_t got = decoder.Update(copy.get(), size, area.get());
    got += decoder.Finish(area.get() + got);
    return Bytes(area.get(), area.get() + got);
}

// Index of the first byte that is neither alphabet nor separator, or `size`.
std::size_t FirstSpecial(const std::uint8_t* text, std::size_t size) {
    const auto plain = [](std::uint8_t b) {
        return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
               b == '+' || b == '/' || b == '\r' || b == '\n' || b == ' ' || b == '\t' || b == 0;
    };
    std::size_t i = 0;
    while (i < size && plain(text[i])) ++i;
    return i;
}

// The finder on the text from `from` on, in a heap block of exactly its size.
std::size_t FindIn(base64::SpecialFinder find, const std::uint8_t* text, std::size_t size,
                   std::size_t from) {
    const std::size_t n = size - from;
    auto copy = std::make_unique<std::uint8_t[]>(n);
    if (n > 0) std::memcpy(copy.get(), text + from, n);
    return find(copy.get(), n);
}

// Whether the plain decoder of `kernel` on text[0..n) (in a heap block of exactly its size) gives
// what the decoder gives where the model finds no special byte, and refuses the text elsewhere.
bool PlainAgrees(const base64::KernelInfo& kernel, const std::uint8_t* text, std::size_t n) {
    auto copy = std::make_unique<std::uint8_t[]>(n);
    if (n > 0) std::memcpy(copy.get(), text, n);
    const std::size_t room = base64::Decoder::OutputBound(n);
    auto want = std::make_unique<std::uint8_t[]>(room);
    auto got = std::make_unique<std::uint8_t[]>(room);
    base64::Carry wantCarry, gotCarry;
    const std::size_t wantCount = kernel.decode(copy.get(), n, want.get(), wantCarry);
    const std::size_t gotCount = kernel.decodePlain(copy.get(), n, got.get(), gotCarry);
    if (FirstSpecial(text, n) != n) return gotCount == base64::kNotPlain;
    return gotCount == wantCount && std::memcmp(got.get(), want.get(), gotCount) == 0 &&
           gotCarry.count == wantCarry.count &&
           std::memcmp(gotCarry.chars, wantCarry.chars, gotCarry.count) == 0;
}

}  // namespace
}  // namespace b64pdf::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace b64pdf;
    using namespace b64pdf::fuzz;
    Choices choices(data, size);
    const unsigned control = choices.Byte();
    const unsigned skip = control & 3;
    const std::uint8_t* text = data + choices.Used();
    const std::size_t textSize = size - choices.Used();

    const Bytes expected = LiteralDecode(DropBase64Chars(text, textSize, skip));
    for (const auto& kernel : base64::Kernels()) {
        if (!kernel.supported()) continue;
        Check(Whole(kernel.decode, text, textSize, skip) == expected,
              "in one call, a kernel disagrees with the literal decoder", kernel.name);
        Check(Chunked(kernel.decode, text, textSize, skip, (control >> 2) ^ textSize) == expected,
              "in chunks, a kernel disagrees with the literal decoder", kernel.name);
        // From the start, and from behind each special byte on, as a caller walks the stretches.
        for (std::size_t from = 0; from <= textSize;) {
            const std::size_t found = FindIn(kernel.findSpecial, text, textSize, from);
            Check(found == FirstSpecial(text + from, textSize - from),
                  "a finder of special bytes disagrees with the model", kernel.name);
            Check(PlainAgrees(kernel, text + from, found) &&
                      PlainAgrees(kernel, text + from, textSize - from),
                  "a plain decoder disagrees with the decoder and the model", kernel.name);
            from += found + 1;
        }
    }
    if (skip == 0) {
        test::ScriptedStream in(std::string_view(reinterpret_cast<const char*>(text), textSize)),
            out;
        Base64DecodeStream(in, out);
        Check(out.Content() == expected, "Base64DecodeStream");
        Check(in.Position() == static_cast<std::int64_t>(textSize),
              "Base64DecodeStream left the input before its end");
    }
    return 0;
}
