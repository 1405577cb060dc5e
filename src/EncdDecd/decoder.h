// Streaming Base64 decoding over buffers, chunk by chunk, with the fastest kernel the CPU runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace b64pdf::base64 {

// The Base64 characters of a group that a chunk left incomplete.
struct Carry {
    std::uint8_t chars[4] = {};
    std::uint32_t count = 0;
};

// Decodes the Base64 characters of in[0..n) that complete groups, after those in `carry`, to
// `out`, and leaves the characters of an incomplete last group in `carry`. Returns the count of
// bytes decoded. `out` has room for OutputBound(n) bytes.
using Kernel = std::size_t (*)(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                               Carry& carry);

// The same where in[0..n) holds no special byte (see SpecialFinder): the bytes and carry that the
// kernel would give. Where it holds one, returns kNotPlain instead, and what it left at `out` and
// in `carry` is no one's to read. It classifies each byte once, where a finder and then the kernel
// would each look at it.
using PlainKernel = Kernel;
inline constexpr std::size_t kNotPlain = static_cast<std::size_t>(-1);

// Index of the first byte of in[0..n) that is neither a character of the alphabet (A-Z a-z 0-9
// + /) nor a separator that encoders put between characters (CR, LF, blank, tab, NUL); n when
// there is none. "=" is such a byte: what follows it decides where an encoding ends.
using SpecialFinder = std::size_t (*)(const std::uint8_t* in, std::size_t n);

// Where bytes that may stand in Base64 text (see kText) first make a run of `need` (at least
// 64) in a row, counting the `run` such bytes that ended the bytes before in[0..n): the offset
// just past that byte, with `run` then `need`; or n when there is none, with `run` then the count
// that ends in[0..n).
using TextRunFinder = std::size_t (*)(const std::uint8_t* in, std::size_t n, std::size_t& run,
                                      std::size_t need);

struct KernelInfo {
    const char* name;
    Kernel decode;
    PlainKernel decodePlain;
    SpecialFinder findSpecial;
    TextRunFinder findTextRun;
    bool (*supported)();
    // The instructions that it needs beyond those of the build ("" for none), for messages.
    const char* needs;
};

// Every kernel of this build, the scalar one first; not all of them may run on this CPU.
std::span<const KernelInfo> Kernels();

// The kernel chosen once for this process: the one that B64PDF_KERNEL names (scalar, avx2,
// avx512) if it runs here, else the fastest that runs.
const KernelInfo& ActiveKernel();

std::size_t DecodeScalar(const std::uint8_t* in, std::size_t n, std::uint8_t* out, Carry& carry);
std::size_t DecodePlainScalar(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                              Carry& carry);
std::size_t FindSpecialScalar(const std::uint8_t* in, std::size_t n);
std::size_t FindTextRunScalar(const std::uint8_t* in, std::size_t n, std::size_t& run,
                              std::size_t need);

class Decoder {
  public:
    // `skip`: how many Base64 characters at the start of the input are dropped before grouping
    // begins (0 to 3).
    explicit Decoder(unsigned skip = 0, Kernel kernel = ActiveKernel().decode);

    // Room that Update needs at `out` for `n` input bytes.
    static constexpr std::size_t OutputBound(std::size_t n) { return n / 4 * 3 + 6; }

    std::size_t Update(const std::uint8_t* in, std::size_t n, std::uint8_t* out);
    // Decodes a short last group (2 or 3 characters, as if completed with "="); a single
    // character yields nothing. At most 2 bytes, 3 of room at `out`.
    std::size_t Finish(std::uint8_t* out);

    // How many characters from here the next group begins (0 at a group's start), once none is
    // to be dropped any more.
    std::optional<unsigned> ToGroup() const {
        if (skip_ > 0) return std::nullopt;
        return (4 - carry_.count) % 4;
    }
    // Goes on as if, from a group's start, it had decoded text that left `carry` (the text's
    // bytes decoded elsewhere, by the same kernel from an empty carry).
    void Resume(const Carry& carry) { carry_ = carry; }
    Kernel UsedKernel() const { return kernel_; }

  private:
    Kernel kernel_;
    unsigned skip_;
    Carry carry_;
};

}  // namespace b64pdf::base64
