#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <stdexcept>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "EncdDecd/EncdDecd.h"
#include "EncdDecd/decoder.h"
#include "EncdDecd/group.h"
#include "support/fixtures.h"
#include "support/literal_decoder.h"

namespace b64pdf {
namespace {

using test::Bytes;
using test::ToBytes;

Bytes DecodeWith(void (*decode)(TStream&, TStream&), const Bytes& input) {
    test::TMemoryStream in, out;
    in.WriteBuffer(input.data(), input.size());
    in.SetPosition(0);
    decode(in, out);
    EXPECT_EQ(in.Position(), static_cast<std::int64_t>(input.size()));
    return Bytes(out.Memory(), out.Memory() + out.DataSize());
}

Bytes Fast(const Bytes& input) {
    return DecodeWith(Base64DecodeStream, input);
}
Bytes Literal(const Bytes& input) {
    return DecodeWith(reference::LiteralBase64DecodeStream, input);
}

constexpr std::size_t kGuard = 64;

// Decodes `input` with one kernel, fed in chunks whose sizes cycle through `splits`.
Bytes DecodeChunked(const base64::KernelInfo& kernel, const Bytes& input,
                    const std::vector<std::size_t>& splits, unsigned skip = 0) {
    base64::Decoder decoder(skip, kernel.decode);
    Bytes out;
    std::size_t at = 0;
    for (std::size_t i = 0; at < input.size(); ++i) {
        const std::size_t n = std::min(splits[i % splits.size()], input.size() - at);
        // The room the decoder may use, then a guard that it must leave alone.
        const std::size_t room = base64::Decoder::OutputBound(n);
        Bytes buffer(room + kGuard, 0xA5);
        const std::size_t got = decoder.Update(input.data() + at, n, buffer.data());
        EXPECT_EQ(Bytes(buffer.begin() + static_cast<std::ptrdiff_t>(room), buffer.end()),
                  Bytes(kGuard, 0xA5))
            << "written past the room for " << n << " bytes of input";
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
        at += n;
    }
    std::uint8_t last[3];
    const std::size_t got = decoder.Finish(last);
    out.insert(out.end(), last, last + got);
    return out;
}

struct Case {
    std::string input;
    Bytes expected;
};

TEST(Base64DecodeStream, DecodesTheDocumentedExamples) {
    const Case cases[] = {
        {"QUJD", {0x41, 0x42, 0x43}},
        {"QUJ=", {0x41, 0x42}},
        {"QU==", {0x41}},
        {"QQ==QUI=", {0x41, 0x41, 0x42}},
        {"QQ==\r\nQUI=", {0x41, 0x41, 0x42}},
        {"QQ-_==", {0x41}},
        {"=AAA", {0x00, 0x00, 0x00}},
        {"A=AA", {0x04, 0x00, 0x00}},
        {"B=AA", {0x04, 0x00, 0x00}},
        {"A===", {0x04}},
        {"====", {0x04}},
        {"Note: QUJD", {0x36, 0x8B, 0x5E, 0x41, 0x42, 0x43}},
        {"QU" + std::string(200, ' ') + "JD", {0x41, 0x42, 0x43}},
        {std::string("Q\0Q\xFF=\x80=", 7), {0x41}},
        {"", {}},
        {" \r\n\t \r\n", {}},
        // "=" third and a character fourth: two bytes, the second by the usual formula.
        {"QU=D", {0x41, 0x50}},
        // A short last group: three and two characters decode as if padded, one yields nothing.
        {"QUJDQUI", {0x41, 0x42, 0x43, 0x41, 0x42}},
        {"QUJDQU", {0x41, 0x42, 0x43, 0x41}},
        {"QUJDQ", {0x41, 0x42, 0x43}},
        {"Q", {}},
        {"QU=", {0x41}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Fast(ToBytes(c.input)), c.expected);
        EXPECT_EQ(Literal(ToBytes(c.input)), c.expected);
    }
}

TEST(Base64DecodeStream, LineBreaksOfAnyShapeDecodeAlike) {
    const Bytes data = test::MakeDocument(5000, 7);
    const std::string text = test::EncodeBase64(data);
    for (const auto& shaped : {text, test::WrapLines(text, 76, "\r\n"),
                               test::WrapLines(text, 64, "\n"), test::WrapLines(text, 3, " ")}) {
        EXPECT_EQ(Fast(ToBytes(shaped)), data);
        EXPECT_EQ(Literal(ToBytes(shaped)), data);
    }
}

TEST(Base64DecodeTable, HoldsTheAlphabetAnd64Elsewhere) {
    for (int b = 0; b < 128; ++b) {
        std::int32_t expected = 64;
        if (b >= 'A' && b <= 'Z') expected = b - 'A';
        if (b >= 'a' && b <= 'z') expected = b - 'a' + 26;
        if (b >= '0' && b <= '9') expected = b - '0' + 52;
        if (b == '+') expected = 62;
        if (b == '/') expected = 63;
        if (b == 0) expected = 61;
        EXPECT_EQ(Base64DecodeTable[static_cast<std::size_t>(b)], expected) << "byte " << b;
    }
}

// Reads of one byte and reads of a block that `in` was asked for.
std::pair<std::size_t, std::size_t> SingleAndBlockReads(const test::ScriptedStream& in) {
    std::size_t single = 0;
    for (const auto& read : in.Reads()) single += read.count == 1;
    return {single, in.Reads().size() - single};
}

// The sizes of the writes `out` took.
std::vector<std::size_t> WriteSizes(const test::ScriptedStream& out) {
    std::vector<std::size_t> sizes;
    for (const auto& write : out.Writes()) sizes.push_back(write.count);
    return sizes;
}

// The reference is only worth its name if it walks the input exactly as the block algorithm does.
TEST(LiteralDecoder, MakesTheStreamCallsOfTheBlockAlgorithm) {
    const std::string line = std::string(76, 'A');
    const struct {
        std::string text;
        std::optional<std::size_t> singleReads, blockReads;
        std::vector<std::size_t> writes;
    } cases[] = {
        {"", 1, 1, {0}},
        {line, std::nullopt, std::nullopt, {57, 0}},
        // Two MIME lines: every line after the first costs CR, LF and its first character; the
        // last, CR, LF and the read at the end.
        {line + "\r\n" + std::string(76, 'B') + "\r\n", 1 + 3 + 3, std::nullopt, {57, 57, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        test::ScriptedStream in(c.text), out;
        reference::LiteralBase64DecodeStream(in, out);
        const auto [single, block] = SingleAndBlockReads(in);
        if (c.singleReads) {
            EXPECT_EQ(single, *c.singleReads);
        }
        if (c.blockReads) {
            EXPECT_EQ(block, *c.blockReads);
        }
        EXPECT_EQ(WriteSizes(out), c.writes);
    }
}

// Shares of "=" and of foreign bytes in random text, per mille.
struct Mix {
    unsigned foreign, pad;
};

// Random text: alphabet, "=" anywhere, and the foreign bytes that real files carry.
Bytes RandomText(std::mt19937& rng, std::size_t size, Mix mix) {
    static const std::string kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    static const Bytes kForeign = {'\r', '\n', ' ', '\t', 0, 128, 200, 255, '-', '_', '%', '.'};
    Bytes text(size);
    for (auto& b : text) {
        const unsigned roll = rng() % 1000;
        if (roll < mix.pad)
            b = '=';
        else if (roll < mix.pad + mix.foreign)
            b = kForeign[rng() % kForeign.size()];
        else
            b = static_cast<std::uint8_t>(kAlphabet[rng() % 64]);
    }
    return text;
}

Bytes RandomText(std::mt19937& rng, std::size_t size) {
    return RandomText(rng, size,
                      {static_cast<unsigned>(rng() % 500), static_cast<unsigned>(rng() % 100)});
}

// Clean runs long enough for whole vectors, with a rare "=" or foreign byte among them.
constexpr Mix kSparse = {10, 3};

// Splits near the block and vector sizes, and odd ones.
const std::vector<std::vector<std::size_t>> kSplits = {
    {1},       {3}, {7}, {31, 33}, {63, 64, 65}, {75, 76, 77}, {127, 128, 129, 1}, {255, 256, 257},
    {1 << 20},
};

// Each kernel of the list below is tested by name: on a CPU or a build without it, its tests show
// as skipped with the reason.
class KernelTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        for (const auto& k : base64::Kernels())
            if (std::string_view(k.name) == GetParam()) kernel_ = &k;
        if (kernel_ == nullptr) GTEST_SKIP() << "this build has no " << GetParam() << " kernel";
        if (!kernel_->supported()) GTEST_SKIP() << "CPU lacks " << kernel_->needs;
    }
    const base64::KernelInfo& Kernel() const { return *kernel_; }

  private:
    const base64::KernelInfo* kernel_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Each, KernelTest, ::testing::Values("scalar", "avx2", "avx512", "simd128"),
                         [](const auto& param) { return std::string(param.param); });

TEST_P(KernelTest, DecodesAsTheLiteralDecoderOnRandomText) {
    std::mt19937 rng(20261216);
    for (std::size_t size = 0; size <= 300; ++size) {
        // In turn: any mix, pure alphabet, and sparse interruptions.
        const Bytes text = size % 3 == 0   ? RandomText(rng, size)
                           : size % 3 == 1 ? RandomText(rng, size, {0, 0})
                                           : RandomText(rng, size, kSparse);
        const Bytes expected = Literal(text);
        for (const auto& split : kSplits)
            ASSERT_EQ(DecodeChunked(Kernel(), text, split), expected)
                << "size " << size << ", split " << split[0];
    }
}

TEST_P(KernelTest, DecodesAsTheLiteralDecoderOnMegabytes) {
    std::mt19937 rng(4711);
    const std::string clean = test::EncodeBase64(test::MakeDocument(3 << 20, 5));
    const std::vector<Bytes> inputs = {
        ToBytes(test::WrapLines(clean, 76, "\r\n")),
        ToBytes(clean),
        RandomText(rng, 2 << 20),
        RandomText(rng, 2 << 20, kSparse),
    };
    for (const auto& input : inputs)
        EXPECT_EQ(DecodeChunked(Kernel(), input, {65536, 77, 4095, 1 << 20}), Literal(input))
            << input.size() << " bytes";
}

// Line breaks of one to four bytes after lines of every width up to past two vectors, so that a
// break falls at every position of a vector and, over the lines, after every count of values
// before it; the text ends "=" padded.
TEST_P(KernelTest, DecodesTextBrokenIntoLinesOfEveryWidth) {
    const std::string text = test::EncodeBase64(test::MakeDocument(1000, 3));
    for (const std::string_view eol : {"\n", "\r\n", " ", "\r\n\r\n", "\r\r\n", "\t \r\n"}) {
        for (std::size_t width = 1; width <= 140; ++width) {
            const Bytes shaped = ToBytes(test::WrapLines(text, width, eol));
            ASSERT_EQ(DecodeChunked(Kernel(), shaped, {shaped.size()}), Literal(shaped))
                << "lines of " << width << " and " << eol.size() << " byte(s) between them";
        }
    }
}

// The bytes that may stand in a stretch of Base64 text, written out here apart from the tables.
bool Plain(std::uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '+' ||
           b == '/' || b == '\r' || b == '\n' || b == ' ' || b == '\t' || b == 0;
}

std::size_t FirstSpecial(const Bytes& text) {
    std::size_t i = 0;
    while (i < text.size() && Plain(text[i])) ++i;
    return i;
}

// Alphabet and separators only.
Bytes PlainText(std::mt19937& rng, std::size_t size) {
    static const std::string kPlain =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/\r\n \t";
    Bytes text(size);
    for (auto& b : text) b = rng() % 20 == 0 ? 0 : static_cast<std::uint8_t>(kPlain[rng() % 68]);
    return text;
}

// The bytes that end a stretch in real sources, and the edges of the byte ranges.
const Bytes kSpecials = {'=',  '-',  '_',  ':',  '"',  '<', '\\', '&', '%', 0x01, 0x0B, 0x1F,
                         0x7F, 0x80, 0xC3, 0xFE, 0xFF, '@', '[',  '`', '{', '.',  ',',  ';'};

TEST_P(KernelTest, FindsEveryByteValueThatIsSpecialInEveryLane) {
    std::mt19937 rng(7);
    const Bytes text = PlainText(rng, 300);
    // Every byte value at each of the first 130 positions, and in the lanes behind the step of
    // four vectors: the lanes of both widths, in the loops over 4, then 1 vector, and the tail.
    for (unsigned b = 0; b < 256; ++b) {
        for (std::size_t at = 0; at < 300; at = at < 130 ? at + 1 : at + 7) {
            Bytes probe = text;
            probe[at] = static_cast<std::uint8_t>(b);
            const std::size_t want = Plain(probe[at]) ? probe.size() : at;
            ASSERT_EQ(Kernel().findSpecial(probe.data(), probe.size()), want)
                << "byte " << b << " at " << at;
        }
    }
}

TEST_P(KernelTest, FindsTheFirstSpecialByteAtEveryPositionOfEveryLength) {
    std::mt19937 rng(11);
    for (std::size_t size = 0; size <= 300; ++size) {
        Bytes text = PlainText(rng, size);
        ASSERT_EQ(Kernel().findSpecial(text.data(), size), size) << "plain text of " << size;
        for (std::size_t at = 0; at < size; ++at) {
            Bytes probe = text;
            probe[at] = kSpecials[rng() % kSpecials.size()];
            // Now and then a second special byte behind the first: the first one counts.
            if (at + 1 < size && rng() % 2 == 0)
                probe[at + 1 + rng() % (size - at - 1)] = kSpecials[rng() % kSpecials.size()];
            ASSERT_EQ(Kernel().findSpecial(probe.data(), size), at) << "size " << size;
            ASSERT_EQ(base64::FindSpecialScalar(probe.data(), size), at) << "size " << size;
        }
        // Random text with specials anywhere, as many as it happens to hold.
        const Bytes mixed = RandomText(rng, size);
        ASSERT_EQ(Kernel().findSpecial(mixed.data(), size), FirstSpecial(mixed))
            << "random text of " << size;
    }
}

// The plain kernel against the kernel and the finder: on text without a special byte, the same
// bytes and carry, whatever was carried in; with one anywhere, kNotPlain. Texts with separators
// in most vectors, lines of MIME and one long line (whole vectors, where only the decoding meets
// "="), up to past two stretches of the stage, a special byte at every place of the short ones.
TEST_P(KernelTest, DecodesPlainTextAsTheKernelDoesAndRefusesAnyOther) {
    std::mt19937 rng(19);
    const std::string clean = test::EncodeBase64(test::MakeDocument(7000, 9));
    const auto check = [&](const Bytes& text, std::size_t carried, bool plain) {
        base64::Carry kernelCarry, plainCarry;
        for (std::size_t i = 0; i < carried; ++i)
            kernelCarry.chars[kernelCarry.count++] = static_cast<std::uint8_t>('A' + i);
        plainCarry = kernelCarry;
        Bytes want(base64::Decoder::OutputBound(text.size()) + 3);
        Bytes got(want.size());
        const std::size_t wantCount =
            Kernel().decode(text.data(), text.size(), want.data(), kernelCarry);
        const std::size_t gotCount =
            Kernel().decodePlain(text.data(), text.size(), got.data(), plainCarry);
        if (!plain) return gotCount == base64::kNotPlain;
        return gotCount == wantCount && std::equal(got.begin(), got.begin() + gotCount,
                                                   want.begin()) &&
               plainCarry.count == kernelCarry.count &&
               std::equal(plainCarry.chars, plainCarry.chars + plainCarry.count,
                          kernelCarry.chars);
    };
    for (std::size_t size = 0; size <= 200; ++size) {
        const Bytes shapes[] = {PlainText(rng, size), ToBytes(clean.substr(0, size)),
                                ToBytes(test::WrapLines(clean, 76, "\r\n").substr(0, size))};
        for (const Bytes& text : shapes) {
            ASSERT_TRUE(check(text, size % 4, true)) << "plain text of " << size;
            for (std::size_t at = 0; at < size; ++at) {
                Bytes probe = text;
                probe[at] = kSpecials[rng() % kSpecials.size()];
                ASSERT_TRUE(check(probe, rng() % 4, false)) << "size " << size << " at " << at;
            }
        }
    }
    for (const std::size_t size : {4095, 4096, 4097, 9000}) {
        const Bytes shapes[] = {PlainText(rng, size), ToBytes(clean.substr(0, size)),
                                ToBytes(test::WrapLines(clean, 76, "\r\n").substr(0, size))};
        for (const Bytes& text : shapes) {
            ASSERT_TRUE(check(text, 0, true)) << "plain text of " << size;
            for (const std::size_t at : {std::size_t{0}, std::size_t{4064}, std::size_t{4095},
                                         std::size_t{4096}, size - 33, size - 5, size - 1}) {
                if (at >= size) continue;
                Bytes probe = text;
                probe[at] = at % 2 == 0 ? '=' : kSpecials[rng() % kSpecials.size()];
                ASSERT_TRUE(check(probe, 0, false)) << "size " << size << " at " << at;
            }
        }
    }
}

// The bytes that may stand in Base64 text of either alphabet, written out here apart from the
// tables: the alphabets, "=", separators and the bytes of escapes.
bool Textual(std::uint8_t b) {
    return Plain(b) || b == '-' || b == '_' || b == '=' || b == '\\' || b == '&' || b == '#' ||
           b == ';';
}

// Where a run of `need` textual bytes first ends in text[0..n), after `run` of them: the offset
// past it or n, `run` updated; one byte at a time.
std::size_t TextRunEnd(const Bytes& text, std::size_t& run, std::size_t need) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        run = Textual(text[i]) ? run + 1 : 0;
        if (run == need) return i + 1;
    }
    return text.size();
}

// Fed in pieces, carrying the run from one to the next: where the run ends in the whole.
std::optional<std::size_t> TextRunInPieces(const base64::KernelInfo& k, const Bytes& text,
                                           std::size_t piece, std::size_t need) {
    std::size_t run = 0;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        const std::size_t n = std::min(piece, text.size() - at);
        const std::size_t end = k.findTextRun(text.data() + at, n, run, need);
        if (run >= need) return at + end;
    }
    return std::nullopt;
}

TEST_P(KernelTest, FindsARunOfTextAsTheBytesWrittenOutDo) {
    static const std::string kTextBytes = "AZaz09+/-_=\\&#;\r\n \t";
    std::mt19937 rng(17);
    // Every byte value in a run of text, at each place around the run's length.
    Bytes text(150);
    for (auto& b : text) b = static_cast<std::uint8_t>(kTextBytes[rng() % kTextBytes.size()]);
    for (unsigned b = 0; b < 256; ++b) {
        for (const std::size_t at : {0, 1, 31, 32, 63, 64, 65, 100, 149}) {
            Bytes probe = text;
            probe[at] = static_cast<std::uint8_t>(b);
            std::size_t want = 0;
            const std::size_t end = TextRunEnd(probe, want, 64);
            std::size_t run = 0;
            ASSERT_EQ(Kernel().findTextRun(probe.data(), probe.size(), run, 64), end)
                << "byte " << b << " at " << at;
            ASSERT_EQ(run, want) << "byte " << b << " at " << at;
        }
    }
    // Islands of text of every length near the run's between random bytes, fed whole and in
    // pieces of the vector widths and odd sizes.
    for (int round = 0; round < 200; ++round) {
        Bytes mixed;
        while (mixed.size() < 2000) {
            const std::size_t island = 40 + rng() % 40;
            for (std::size_t k = 0; k < island; ++k)
                mixed.push_back(static_cast<std::uint8_t>('A' + rng() % 26));
            for (std::size_t k = 0, gap = 1 + rng() % 9; k < gap; ++k)
                mixed.push_back(static_cast<std::uint8_t>(0x80 + rng() % 128));
        }
        std::size_t run = 0;
        const std::size_t end = TextRunEnd(mixed, run, 64);
        const std::optional<std::size_t> want =
            run >= 64 ? std::optional<std::size_t>(end) : std::nullopt;
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{32},
                                        std::size_t{63}, std::size_t{64}, std::size_t{65},
                                        std::size_t{4096}})
            ASSERT_EQ(TextRunInPieces(Kernel(), mixed, piece, 64), want)
                << "round " << round << ", pieces of " << piece;
    }
}

TEST_P(KernelTest, FindsTheFirstSpecialByteInMegabytes) {
    std::mt19937 rng(13);
    const Bytes text = PlainText(rng, (3 << 20) + 77);
    EXPECT_EQ(Kernel().findSpecial(text.data(), text.size()), text.size());
    const std::size_t n = text.size();
    for (const std::size_t at : {std::size_t{1} << 20, (std::size_t{1} << 20) + 255, n - 300,
                                 n - 256, n - 129, n - 65, n - 64, n - 33, n - 1}) {
        Bytes probe = text;
        probe[at] = kSpecials[rng() % kSpecials.size()];
        probe[n - 1] = '=';
        EXPECT_EQ(Kernel().findSpecial(probe.data(), n), at) << "special at " << at;
        EXPECT_EQ(base64::FindSpecialScalar(probe.data(), n), at);
    }
}

// Text that ends where a page that may not be read begins: a kernel that reads past its input
// faults.
class PageEnd {
  public:
    PageEnd();
    ~PageEnd();
    PageEnd(const PageEnd&) = delete;
    PageEnd& operator=(const PageEnd&) = delete;
    // The last `n` bytes of the readable page.
    std::uint8_t* Last(std::size_t n) { return base_ + page_ - n; }

  private:
    std::uint8_t* base_ = nullptr;
    std::size_t page_ = 0;
};

#ifdef _WIN32
PageEnd::PageEnd() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    base_ = static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    if (base_ == nullptr || !VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old))
        throw std::runtime_error("no guarded page");
}
PageEnd::~PageEnd() {
    VirtualFree(base_, 0, MEM_RELEASE);
}
#else
PageEnd::PageEnd() : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    void* p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("no guarded page");
    base_ = static_cast<std::uint8_t*>(p);
    if (mprotect(base_ + page_, page_, PROT_NONE) != 0) {
        munmap(base_, 2 * page_);
        throw std::runtime_error("no guarded page");
    }
}
PageEnd::~PageEnd() {
    munmap(base_, 2 * page_);
}
#endif

TEST_P(KernelTest, ReadsNothingPastItsInput) {
    PageEnd page;
    std::mt19937 rng(17);
    for (std::size_t size = 0; size <= 300; ++size) {
        // Plain text makes the finder read to the end; the decoder reads to the end anyway.
        const Bytes text = PlainText(rng, size);
        std::uint8_t* in = page.Last(size);
        std::copy(text.begin(), text.end(), in);
        ASSERT_EQ(Kernel().findSpecial(in, size), size);
        base64::Decoder decoder(0, Kernel().decode);
        Bytes out(base64::Decoder::OutputBound(size) + 3);
        std::size_t got = decoder.Update(in, size, out.data());
        got += decoder.Finish(out.data() + got);
        out.resize(got);
        ASSERT_EQ(out, Literal(text)) << "size " << size;
    }
}

// On x86 every build holds the vector kernels; the chosen one runs here.
TEST(DecodeKernels, DispatchChoosesAKernelThatRuns) {
    const auto kernels = base64::Kernels();
    ASSERT_FALSE(kernels.empty());
    EXPECT_STREQ(kernels[0].name, "scalar");
#if defined(__x86_64__) || defined(__i386__)
    ASSERT_EQ(kernels.size(), 3U);
    EXPECT_STREQ(kernels[1].name, "avx2");
    EXPECT_STREQ(kernels[2].name, "avx512");
#endif
    EXPECT_TRUE(base64::ActiveKernel().supported());
}

TEST(Decoder, SkipDropsLeadingBase64CharactersOnly) {
    std::mt19937 rng(99);
    for (unsigned skip = 0; skip < 4; ++skip) {
        for (int round = 0; round < 200; ++round) {
            const Bytes text = RandomText(rng, rng() % 200);
            Bytes rest = text;
            for (unsigned dropped = 0; dropped < skip && !rest.empty();) {
                const std::uint8_t b = rest.front();
                rest.erase(rest.begin());
                if (base64::kValue[b] != base64::kForeign) ++dropped;
            }
            ASSERT_EQ(DecodeChunked(base64::Kernels()[0], text, {5, 70}, skip), Literal(rest));
        }
    }
}

}  // namespace
}  // namespace b64pdf
