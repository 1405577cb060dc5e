// The loops that the vector kernels share, written once over a traits type per instruction set.
// A kernel's translation unit defines B64PDF_LOOP as its target attributes with always_inline,
// then includes this file: the loops compile with that kernel's instructions, in that unit only
// (an unnamed namespace, so no other unit ever links to them).
//
// The traits type Isa holds the parts that differ with the vector width:
//   kWidth                      input bytes per vector
//   Vector; Mask                the vector type; an unsigned integer with a bit per byte of it
//   Tables, LoadTables()        the constants of the loops, loaded once per call
//   Load(p), Store(p, v)        a whole vector, unaligned
//   LoadTail(p, n)              the n < kWidth bytes at p, then NUL bytes; reads only p[0..n)
//   GatherBlock(t, p, left, dst) gives the kWidth bytes at p (left >= kWidth bytes at p may be
//                               read) their values and stores those of the Base64 characters
//                               among them at dst, in order (up to 64 bytes past them);
//                               returns their count
//   GatherVector(t, v, dst)     the same for the bytes of the vector v
//   HasPad(v)                   whether a vector of staged values holds "="
//   DecodeVector(t, v)          kWidth values without "=" -> 3/4 kWidth bytes at the start
//   StoreDecoded(p, v)          stores exactly those 3/4 kWidth bytes
//   Special(t, v)               a bit for each byte of v that is neither alphabet nor separator
//   Text(t, v)                  a bit for each byte of v that may stand in Base64 text (kText)
#pragma once

#ifndef B64PDF_LOOP
#error "define B64PDF_LOOP as the kernel's target attributes before including kernel_loop.h"
#endif

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "EncdDecd/decoder.h"
#include "EncdDecd/staging.h"

namespace b64pdf::base64 {
namespace {

// Gathers the values of the Base64 characters of in[0..n) at dst; returns their count. With
// kPlainOnly, adds to `special` the special bytes of each vector that holds a byte other than a
// character or "=": a vector gathered whole holds none but "=", which the decoding meets.
template <class Isa, bool kPlainOnly>
B64PDF_LOOP std::size_t GatherAll(const typename Isa::Tables& t, const std::uint8_t* in,
                                  std::size_t n, std::uint8_t* dst, typename Isa::Mask& special) {
    std::size_t fill = 0;
    std::size_t at = 0;
    for (; n - at >= Isa::kWidth; at += Isa::kWidth) {
        const std::size_t got = Isa::GatherBlock(t, in + at, n - at, dst + fill);
        fill += got;
        if constexpr (kPlainOnly)
            if (got != Isa::kWidth) special |= Isa::Special(t, Isa::Load(in + at));
    }
    if (at == n) return fill;
    // The tail's padding is NUL, a separator.
    const typename Isa::Vector tail = Isa::LoadTail(in + at, n - at);
    if constexpr (kPlainOnly) special |= Isa::Special(t, tail);
    return fill + Isa::GatherVector(t, tail, dst + fill);
}

// Decodes the staged values a vector at a time, moves those left (fewer than a vector) to the
// front of the stage and returns how many it took. With kPlainOnly it stops at a vector that
// holds "=", and sets `padded`.
template <class Isa, bool kPlainOnly>
B64PDF_LOOP std::size_t DecodeAll(const typename Isa::Tables& t, std::uint8_t* stage,
                                  std::size_t fill, std::uint8_t*& end,
                                  const std::uint8_t* outEnd, bool& padded) {
    constexpr std::size_t kWidth = Isa::kWidth;
    // A local end: stores through a byte pointer could change a referenced one.
    std::uint8_t* out = end;
    std::size_t k = 0;
    for (; fill - k >= kWidth; k += kWidth) {
        const typename Isa::Vector values = Isa::Load(stage + k);
        if (Isa::HasPad(values)) {
            if constexpr (kPlainOnly) {
                padded = true;
                return 0;
            }
            out += staging::DecodeValueGroups(stage + k, kWidth / 4, out);
            continue;
        }
        const typename Isa::Vector bytes = Isa::DecodeVector(t, values);
        if (outEnd - out >= static_cast<std::ptrdiff_t>(kWidth))
            Isa::Store(out, bytes);
        else
            Isa::StoreDecoded(out, bytes);
        out += kWidth / 4 * 3;
    }
    // The one vector copy never overlaps since k >= kWidth.
    if (k != 0) Isa::Store(stage, Isa::Load(stage + k));
    end = out;
    return k;
}

// The decoding kernel: gathers a stretch of input, then decodes what it staged. With kPlainOnly
// (see PlainKernel) it gives up on the first stretch that holds a special byte: every byte is
// classified once, as it is gathered, and a text that holds none decodes as it would without.
template <class Isa, bool kPlainOnly = false>
B64PDF_LOOP std::size_t Decode(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                               Carry& carry) {
    const typename Isa::Tables t = Isa::LoadTables();
    staging::Frame frame(carry, out, n);
    typename Isa::Mask special = 0;
    bool padded = false;
    for (std::size_t at = 0; at < n; at += staging::kStretch) {
        frame.fill += GatherAll<Isa, kPlainOnly>(t, in + at, std::min(staging::kStretch, n - at),
                                                 frame.Free(), special);
        if (kPlainOnly && special != 0) return kNotPlain;
        frame.fill -=
            DecodeAll<Isa, kPlainOnly>(t, frame.stage, frame.fill, frame.out, frame.outEnd, padded);
        if (kPlainOnly && padded) return kNotPlain;
    }
    // The values left, fewer than a vector, have not met the look for "=".
    if (kPlainOnly && std::find(frame.stage, frame.stage + frame.fill, kPadValue) !=
                          frame.stage + frame.fill)
        return kNotPlain;
    return frame.Finish(carry);
}

// The finder of the first special byte: four vectors a step with one test while the text goes
// on, then a vector at a time, then the tail padded with NUL, a separator.
template <class Isa>
B64PDF_LOOP std::size_t FindSpecial(const std::uint8_t* in, std::size_t n) {
    constexpr std::size_t kWidth = Isa::kWidth;
    const typename Isa::Tables t = Isa::LoadTables();
    std::size_t at = 0;
    for (; n - at >= 4 * kWidth; at += 4 * kWidth) {
        const typename Isa::Mask m[4] = {Isa::Special(t, Isa::Load(in + at)),
                                         Isa::Special(t, Isa::Load(in + at + kWidth)),
                                         Isa::Special(t, Isa::Load(in + at + 2 * kWidth)),
                                         Isa::Special(t, Isa::Load(in + at + 3 * kWidth))};
        if ((m[0] | m[1] | m[2] | m[3]) == 0) continue;
        std::size_t k = 0;
        while (m[k] == 0) ++k;
        return at + k * kWidth + static_cast<std::size_t>(std::countr_zero(m[k]));
    }
    for (; n - at >= kWidth; at += kWidth) {
        const typename Isa::Mask m = Isa::Special(t, Isa::Load(in + at));
        if (m != 0) return at + static_cast<std::size_t>(std::countr_zero(m));
    }
    if (at == n) return n;
    const typename Isa::Mask m = Isa::Special(t, Isa::LoadTail(in + at, n - at));
    return m == 0 ? n : at + static_cast<std::size_t>(std::countr_zero(m));
}

// The finder of a run of text bytes (see TextRunFinder), a vector at a time: a run of `need`
// bytes (no fewer than a vector's) takes in the first byte or the last of every vector it
// touches, so the bytes that begin and end each vector tell it. Four vectors each of whose
// halves holds a byte of no text, after a run shorter than half a vector, hold no such run: no
// run then reaches a vector's length, the one that ends them shorter than half a vector; random
// bytes go that way, four vectors a step with one test.
template <class Isa>
B64PDF_LOOP std::size_t FindTextRun(const std::uint8_t* in, std::size_t n, std::size_t& run,
                                    std::size_t need) {
    constexpr std::size_t kWidth = Isa::kWidth;
    using Mask = typename Isa::Mask;
    constexpr Mask kLow = static_cast<Mask>(~Mask{0}) >> (kWidth / 2);
    constexpr Mask kHigh = static_cast<Mask>(~kLow);
    const typename Isa::Tables t = Isa::LoadTables();
    const auto broken = [](Mask text) { return (~text & kLow) != 0 && (~text & kHigh) != 0; };
    std::size_t at = 0;
    while (at < n) {
        if (n - at >= 4 * kWidth && run < kWidth / 2) {
            const Mask m[4] = {Isa::Text(t, Isa::Load(in + at)),
                               Isa::Text(t, Isa::Load(in + at + kWidth)),
                               Isa::Text(t, Isa::Load(in + at + 2 * kWidth)),
                               Isa::Text(t, Isa::Load(in + at + 3 * kWidth))};
            if (broken(m[0]) && broken(m[1]) && broken(m[2]) && broken(m[3])) {
                run = static_cast<std::size_t>(std::countl_one(m[3]));
                at += 4 * kWidth;
                continue;
            }
        }
        const std::size_t width = std::min(kWidth, n - at);
        Mask text = Isa::Text(t, width == kWidth ? Isa::Load(in + at) : Isa::LoadTail(in + at, width));
        if (width < kWidth) text &= static_cast<Mask>((Mask{1} << width) - 1);
        const auto lead = static_cast<std::size_t>(std::countr_one(text));
        if (run + lead >= need) {
            const std::size_t end = at + (need - run);
            run = need;
            return end;
        }
        run = lead == width ? run + width
                            : static_cast<std::size_t>(
                                  std::countl_one(static_cast<Mask>(text << (kWidth - width))));
        at += width;
    }
    return n;
}

}  // namespace
}  // namespace b64pdf::base64
