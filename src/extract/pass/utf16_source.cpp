/*
 * Presents a source as one byte per character, so that reads and offsets of the text count
 * characters. The TextSource constructor samples the first bytes, puts the position back and,
 * where they look like UTF-16, wraps the source in a stream that narrows each code unit. That
 * stream moves the source's own position as it reads and seeks. SourceOffset turns an offset in
 * the text back into one in the source.
 */
#include "extract/pass/utf16_source.h"

#include <algorithm>

#include "extract/pass/sizes.h"
#include "platform/memory.h"

namespace b64pdf {

namespace {

// Enough characters to tell UTF-16 text from any other.
constexpr std::size_t kSniff = 512;

enum class Order { None, Little, Big };

// UTF-16 text of ASCII characters has a NUL in every other byte and none in the others.
Order Sniff(const std::uint8_t* b, std::size_t n, std::size_t& bom) {
    bom = 0;
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) return bom = 2, Order::Little;
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return bom = 2, Order::Big;
    // Too few bytes to judge by their zeros: without a byte order mark they count as single-byte
    // text.
    if (n < 16) return Order::None;
    std::size_t zeroEven = 0, zeroOdd = 0;
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        zeroEven += b[i] == 0;
        zeroOdd += b[i + 1] == 0;
    }
    const std::size_t units = n / 2;
    // A sample of 512 bytes has 256 units: little endian then needs at least 231 zeros among the
    // odd bytes and at most 25 among the even ones. The margin leaves room for some characters
    // above U+00FF.
    if (zeroOdd * 10 >= units * 9 && zeroEven * 10 <= units) return Order::Little;
    if (zeroEven * 10 >= units * 9 && zeroOdd * 10 <= units) return Order::Big;
    return Order::None;
}

}  // namespace

// Each UTF-16 code unit as one byte: an ASCII character as itself, any other as 0x80, which is
// no Base64 character and no separator.
class Utf16Stream final : public TStream {
  public:
    Utf16Stream(TStream& source, std::int64_t start, Order order)
        : source_(source),
          start_(start),
          high_(order == Order::Big ? 0 : 1),
          units_(bufferSizes.chunk) {}

    std::size_t Read(void* buffer, std::size_t count) override {
        auto* out = static_cast<std::uint8_t*>(buffer);
        std::size_t done = 0;
        // The list covers one call, so wide units must be taken before the next read.
        wide_.clear();
        while (done < count) {
            // Counted in units, then doubled: each read asks for whole units and overruns neither
            // buffer.
            const std::size_t want = std::min(count - done, units_.Size() / 2) * 2;
            const std::size_t got = source_.Read(units_.Data(), want);
            const std::uint8_t* u = units_.Data();
            for (std::size_t i = 0; i + 1 < got; i += 2) {
                // In little endian text the bytes 41 00 give 0x41; E9 00 has a zero high byte too,
                // but its low byte is above 0x7F, so it gives 0x80.
                const std::uint8_t high = u[i + high_], low = u[i + 1 - high_];
                const bool ascii = high == 0 && low < 0x80;
                // position_ moves only after this loop, so adding i / 2 gives the unit's offset in
                // the text.
                if (!ascii && noteWide_)
                    wide_.push_back({position_ + static_cast<std::int64_t>(i / 2),
                                     static_cast<std::uint16_t>(high << 8 | low)});
                out[done++] = ascii ? low : 0x80;
            }
            position_ += static_cast<std::int64_t>(got / 2);
            if (got < want) break;
        }
        return done;
    }
    std::size_t Write(const void*, std::size_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
        if (origin == SeekOrigin::Current) offset += position_;
        // Offsets count characters: with start_ at 2, character 10 lies at source byte 22. A seek
        // from the end moves nothing and returns the current position.
        if (origin != SeekOrigin::End) {
            source_.SetPosition(start_ + 2 * offset);
            position_ = offset;
        }
        return position_;
    }
    void SetSize(std::int64_t) override {}

    void NoteWideUnits() { noteWide_ = true; }
    const std::vector<WideUnit>& WideUnits() const { return wide_; }

  private:
    TStream& source_;
    std::int64_t start_;
    unsigned high_;  // which byte of a unit is the high one
    MemoryBlock units_;
    std::int64_t position_ = 0;
    bool noteWide_ = false;
    std::vector<WideUnit> wide_;  // those of the last read
};

TextSource::TextSource(TStream& source) : source_(source) {
    const std::int64_t at = source.Position();
    std::uint8_t head[kSniff];
    const std::size_t got = source.Read(head, sizeof head);
    source.SetPosition(at);
    std::size_t bom = 0;
    const Order order = Sniff(head, got, bom);
    // start_ stays 0 and unit_ 1, so SourceOffset returns its argument unchanged.
    if (order == Order::None) return;
    start_ = at + static_cast<std::int64_t>(bom);
    unit_ = 2;
    utf16_ = std::make_unique<Utf16Stream>(source, start_, order);
    utf16_->SetPosition(0);
}

// Defined where Utf16Stream is complete, as unique_ptr needs for deleting it.
TextSource::~TextSource() = default;

TStream& TextSource::Stream() {
    return utf16_ ? *utf16_ : source_;
}

void TextSource::NoteWideUnits() {
    if (utf16_) utf16_->NoteWideUnits();
}

const std::vector<WideUnit>& TextSource::WideUnits() const {
    static const std::vector<WideUnit> kNone;
    return utf16_ ? utf16_->WideUnits() : kNone;
}

std::int64_t TextSource::SourceOffset(std::int64_t at) const {
    return start_ + unit_ * at;
}

}  // namespace b64pdf
