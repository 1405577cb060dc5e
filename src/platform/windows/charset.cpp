#include <windows.h>

#include <string>

#include "platform/charset_system.h"
#include "platform/windows/utf16.h"

namespace b64pdf {

namespace {

// `bytes` as UTF-8 when all of them are text in code page `codePage`.
std::optional<std::string> Converted(std::string_view bytes, unsigned codePage) {
    const int size = static_cast<int>(bytes.size());
    const int n =
        ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), n);
    return WideToUtf8(wide);
}

// The converter takes text whole or not at all: where it refuses it, the text is converted a
// character at a time (of up to four bytes), and a byte that begins none is unreadable.
void Decode(std::string_view bytes, unsigned codePage, Utf8Text& text) {
    if (bytes.empty()) return;
    if (const std::optional<std::string> whole = Converted(bytes, codePage)) {
        text.Append(*whole);
        return;
    }
    for (std::size_t i = 0; i < bytes.size();) {
        std::optional<std::string> character;
        std::size_t length = 1;
        for (; length <= 4 && i + length <= bytes.size() && !character; ++length)
            character = Converted(bytes.substr(i, length), codePage);
        if (character) {
            text.Append(*character);
            i += length - 1;
        } else {
            text.Unreadable();
            ++i;
        }
    }
}

// Japanese text in the forms that Windows' converter lacks (Wine has neither ISO-2022-JP nor a
// working EUC-JP), rewritten to Shift_JIS: a JIS X 0208 character's two bytes map to Shift_JIS
// by arithmetic, as do half-width katakana.
class ShiftJis {
  public:
    explicit ShiftJis(Utf8Text& text) : text_(text) {}

    void Ascii(char c) { run_ += c; }
    // A JIS X 0208 character by its row and cell bytes, each 0x21-0x7E.
    void Jis(unsigned row, unsigned cell) {
        const unsigned lead = ((row - 0x21) >> 1) + 0x81;
        run_ += static_cast<char>(lead > 0x9F ? lead + 0x40 : lead);
        const unsigned trail = (row & 1) != 0 ? cell + (cell >= 0x60 ? 0x20 : 0x1F) : cell + 0x7E;
        run_ += static_cast<char>(trail);
    }
    // A half-width katakana by its byte in JIS X 0201, 0x21-0x5F.
    void Katakana(unsigned c) { run_ += static_cast<char>(c + 0x80); }
    void Unreadable() {
        End();
        text_.Unreadable();
    }
    // Converts the characters given so far.
    void End() {
        Decode(run_, kShiftJis, text_);
        run_.clear();
    }

  private:
    Utf8Text& text_;
    std::string run_;
};

bool InRange(unsigned c, unsigned low, unsigned high) {
    return c >= low && c <= high;
}

void Iso2022JpToUtf8(std::string_view bytes, Utf8Text& text) {
    enum class Set { Ascii, Jis0208, Katakana, Other } set = Set::Ascii;
    ShiftJis out(text);
    const auto byte = [&](std::size_t i) {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
    };
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned c = byte(i);
        if (c == 0x1B) {
            const std::string_view escape = bytes.substr(i + 1, 2);
            set = escape == "(B" || escape == "(J"   ? Set::Ascii
                  : escape == "$B" || escape == "$@" ? Set::Jis0208
                  : escape == "(I"                   ? Set::Katakana
                                                     : Set::Other;
            if (set == Set::Other) out.Unreadable();
            i += set == Set::Other ? 1 : 3;
        } else if (set == Set::Jis0208 && InRange(c, 0x21, 0x7E) &&
                   InRange(byte(i + 1), 0x21, 0x7E)) {
            out.Jis(c, byte(i + 1));
            i += 2;
        } else if (set == Set::Katakana && InRange(c, 0x21, 0x5F)) {
            out.Katakana(c);
            ++i;
        } else if (set == Set::Ascii && c < 0x80) {
            out.Ascii(static_cast<char>(c));
            ++i;
        } else {
            out.Unreadable();
            ++i;
        }
    }
    out.End();
}

void EucJpToUtf8(std::string_view bytes, Utf8Text& text) {
    ShiftJis out(text);
    const auto byte = [&](std::size_t i) {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
    };
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned c = byte(i);
        if (c < 0x80) {
            out.Ascii(static_cast<char>(c));
            ++i;
        } else if (InRange(c, 0xA1, 0xFE) && InRange(byte(i + 1), 0xA1, 0xFE)) {
            out.Jis(c - 0x80, byte(i + 1) - 0x80);
            i += 2;
        } else if (c == 0x8E && InRange(byte(i + 1), 0xA1, 0xDF)) {
            out.Katakana(byte(i + 1) - 0x80);
            i += 2;
        } else {
            // JIS X 0212, which Shift_JIS lacks, takes three bytes.
            const bool jis0212 =
                c == 0x8F && InRange(byte(i + 1), 0xA1, 0xFE) && InRange(byte(i + 2), 0xA1, 0xFE);
            out.Unreadable();
            i += jis0212 ? 3 : 1;
        }
    }
    out.End();
}

}  // namespace

std::optional<std::string> SystemToUtf8(std::string_view bytes, const Charset& charset,
                                        std::string_view replacement) {
    unsigned codePage = charset.codePage;
    // Wine has no GB18030: its one- and two-byte characters are GBK's.
    if (codePage == 54936 && !::IsValidCodePage(codePage)) codePage = 936;
    if (codePage == 0) return std::nullopt;
    Utf8Text text(replacement);
    if (codePage == kIso2022Jp) {
        Iso2022JpToUtf8(bytes, text);
    } else if (codePage == kEucJp) {
        EucJpToUtf8(bytes, text);
    } else {
        if (!::IsValidCodePage(codePage)) return std::nullopt;
        Decode(bytes, codePage, text);
    }
    return text.Take();
}

}  // namespace b64pdf
