#include "extract/copy.h"

#include <memory>
#include <optional>

#include "EncdDecd/decoder.h"
#include "EncdDecd/group.h"
#include "extract/async_writer.h"
#include "extract/scanner.h"
#include "platform/errors.h"
#include "platform/memory.h"

namespace b64pdf {

namespace {

// Input read per call; the decoded bytes take three quarters of it. Memory stays bounded by
// these two blocks whatever the size of the source. At this size both stay in a core's L2 cache
// between the read and the decoding: with 1 MiB the decoding ran at less than half the speed.
constexpr std::size_t kChunk = 256 << 10;

struct Buffers {
    MemoryBlock in{kChunk};
    MemoryBlock out{base64::Decoder::OutputBound(kChunk)};
};

// Hands on only the decoded bytes at offsets [from, to).
class RangeSink {
  public:
    RangeSink(TStream& stream, std::uint64_t from, std::uint64_t to)
        : stream_(stream), from_(from), to_(to) {}
    void Put(const std::uint8_t* bytes, std::size_t count) {
        const std::uint64_t start = offset_, end = offset_ + count;
        offset_ = end;
        const std::uint64_t a = std::max(start, from_), b = std::min(end, to_);
        if (a < b) stream_.WriteBuffer(bytes + (a - start), static_cast<std::size_t>(b - a));
    }
    bool Done() const { return offset_ >= to_; }

  private:
    TStream& stream_;
    std::uint64_t from_, to_, offset_ = 0;
};

// One decoding pass over the source from `start`, with the first `skip` Base64 characters
// dropped. `consume` takes each run of decoded bytes and returns true to stop early.
template <class Consume>
void DecodePass(TStream& source, std::int64_t start, unsigned skip, Buffers& buffers,
                Consume consume) {
    source.SetPosition(start);
    base64::Decoder decoder(skip);
    for (;;) {
        const std::size_t got = source.Read(buffers.in.Data(), kChunk);
        if (got == 0) break;
        if (consume(buffers.out.Data(), decoder.Update(buffers.in.Data(), got, buffers.out.Data())))
            return;
    }
    consume(buffers.out.Data(), decoder.Finish(buffers.out.Data()));
}

DocumentScanner Scan(TStream& source, std::int64_t start, unsigned skip, Buffers& buffers,
                     ByteSink* sink, bool stopWhenFound) {
    DocumentScanner scanner;
    DecodePass(source, start, skip, buffers, [&](const std::uint8_t* bytes, std::size_t count) {
        scanner.Feed(bytes, count, sink);
        return scanner.Complete() || (stopWhenFound && scanner.Found());
    });
    return scanner;
}

struct Alignment {
    unsigned skip = 0;
    DocumentScanner scanner;
};

// Index among the Base64 characters of the source of the first character of the group that
// yields decoded byte `offset`, with the first `skip` characters dropped. Groups yield one byte
// plus one for each of their last two characters that is not "=", so the offset alone does not
// tell the group where "=" stands inside the text.
std::uint64_t GroupStart(TStream& source, std::int64_t start, unsigned skip, std::uint64_t offset,
                         Buffers& buffers) {
    source.SetPosition(start);
    std::uint64_t index = 0, groupStart = 0, decoded = 0;
    unsigned inGroup = 0, yield = 1;
    for (;;) {
        const std::size_t got = source.Read(buffers.in.Data(), kChunk);
        if (got == 0) return groupStart;
        for (std::size_t i = 0; i < got; ++i) {
            const std::uint8_t c = buffers.in.Data()[i];
            if (base64::kValue[c] == base64::kForeign) continue;
            if (index++ < skip) continue;
            if (inGroup == 0) groupStart = index - 1;
            if (inGroup >= 2 && c != base64::kPad) ++yield;
            if (++inGroup < 4) continue;
            if (offset < decoded + yield) return groupStart;
            decoded += yield;
            inGroup = 0, yield = 1;
        }
    }
}

// Text ahead of the encoded document whose Base64 characters do not come to a multiple of four
// shifts every group. When the grouping as given holds no document, the other three groupings
// are tried, and the one whose header begins earliest in the Base64 text wins.
std::optional<unsigned> ShiftedAlignment(TStream& source, std::int64_t start, Buffers& buffers) {
    std::optional<unsigned> best;
    std::uint64_t bestIndex = UINT64_MAX;
    for (unsigned skip = 1; skip < 4; ++skip) {
        const DocumentScanner s = Scan(source, start, skip, buffers, nullptr, true);
        if (!s.Found()) continue;
        const std::uint64_t index = GroupStart(source, start, skip, s.HeaderOffset(), buffers);
        if (index < bestIndex) {
            best = skip;
            bestIndex = index;
        }
    }
    return best;
}

// The grouping that yields a document and its extent, without writing anything.
std::optional<Alignment> Locate(TStream& source, std::int64_t start, Buffers& buffers) {
    Alignment a{0, Scan(source, start, 0, buffers, nullptr, false)};
    if (a.scanner.Found()) return a;
    const auto skip = ShiftedAlignment(source, start, buffers);
    if (!skip) return std::nullopt;
    return Alignment{*skip, Scan(source, start, *skip, buffers, nullptr, false)};
}

// A pass that writes from the header on as it decodes; every byte is written when it returns.
DocumentScanner WritePass(TStream& source, std::int64_t start, unsigned skip, Buffers& buffers,
                          TStream& output) {
    AsyncWriter sink(output);
    DocumentScanner scanner = Scan(source, start, skip, buffers, &sink, false);
    sink.Flush();
    return scanner;
}

}  // namespace

bool CopyDocument(TStream& source, TStream& output) {
    Buffers buffers;
    const std::int64_t start = source.Position();
    const std::int64_t outStart = output.Position();
    DocumentScanner scanner = WritePass(source, start, 0, buffers, output);
    if (!scanner.Found()) {
        output.SetSize(outStart);
        const auto skip = ShiftedAlignment(source, start, buffers);
        if (!skip) return false;
        output.SetPosition(outStart);
        scanner = WritePass(source, start, *skip, buffers, output);
    }
    output.SetSize(outStart + static_cast<std::int64_t>(scanner.Length()));
    return true;
}

bool StreamDocument(TStream& source, TStream& output) {
    Buffers buffers;
    const std::int64_t start = source.Position();
    const auto found = Locate(source, start, buffers);
    if (!found) return false;
    RangeSink sink(output, found->scanner.HeaderOffset(), found->scanner.End());
    DecodePass(source, start, found->skip, buffers,
               [&](const std::uint8_t* bytes, std::size_t count) {
                   sink.Put(bytes, count);
                   return sink.Done();
               });
    return true;
}

}  // namespace b64pdf
