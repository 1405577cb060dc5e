/*
 * Converts bytes in a labelled charset to UTF-8. CharsetToUtf8 looks the label up in a fixed
 * table, then decodes UTF-16 and UTF-32 itself and passes other charsets to SystemToUtf8. The
 * decoder here gathers units into code points and feeds them to a Utf8Text, which encodes them
 * through AppendScalar and writes one replacement for each unbroken run of unreadable input.
 */
#include "platform/charset.h"

#include "platform/charset_system.h"

namespace b64pdf {

namespace {

struct Entry {
    // The labels of one charset in lower case, each followed by a blank.
    std::string_view labels;
    Charset charset;
};

// The charsets that mails name, under the names that IANA registers and mail programs write
// (Python's email package writes its codec names "eucgb2312_cn" and "big5_tw"). Where a charset
// has a larger Windows variant that mail programs read it as, both systems take that one.
constexpr Entry kCharsets[] = {
    {"iso-8859-2 iso8859-2 iso_8859-2 latin2 l2 csisolatin2 ", {"ISO-8859-2", 28592}},
    {"iso-8859-3 iso8859-3 iso_8859-3 latin3 l3 csisolatin3 ", {"ISO-8859-3", 28593}},
    {"iso-8859-4 iso8859-4 iso_8859-4 latin4 l4 csisolatin4 ", {"ISO-8859-4", 28594}},
    {"iso-8859-5 iso8859-5 iso_8859-5 cyrillic csisolatincyrillic ", {"ISO-8859-5", 28595}},
    {"iso-8859-6 iso8859-6 iso_8859-6 arabic csisolatinarabic ", {"ISO-8859-6", 28596}},
    {"iso-8859-7 iso8859-7 iso_8859-7 greek greek8 csisolatingreek ", {"ISO-8859-7", 28597}},
    {"iso-8859-8 iso8859-8 iso_8859-8 iso-8859-8-i iso-8859-8-e hebrew csisolatinhebrew ",
     {"ISO-8859-8", 28598}},
    {"iso-8859-9 iso8859-9 iso_8859-9 latin5 l5 csisolatin5 ", {"ISO-8859-9", 28599}},
    {"iso-8859-10 iso8859-10 iso_8859-10 latin6 l6 ", {"ISO-8859-10", 0}},
    {"iso-8859-13 iso8859-13 iso_8859-13 ", {"ISO-8859-13", 28603}},
    {"iso-8859-14 iso8859-14 iso_8859-14 latin8 l8 ", {"ISO-8859-14", 0}},
    {"iso-8859-15 iso8859-15 iso_8859-15 latin-9 latin9 l9 ", {"ISO-8859-15", 28605}},
    {"iso-8859-16 iso8859-16 iso_8859-16 latin10 l10 ", {"ISO-8859-16", 0}},
    {"windows-1250 cp1250 x-cp1250 ", {"CP1250", 1250}},
    {"windows-1251 cp1251 x-cp1251 ", {"CP1251", 1251}},
    {"windows-1253 cp1253 x-cp1253 ", {"CP1253", 1253}},
    {"windows-1254 cp1254 x-cp1254 ", {"CP1254", 1254}},
    {"windows-1255 cp1255 x-cp1255 ", {"CP1255", 1255}},
    {"windows-1256 cp1256 x-cp1256 ", {"CP1256", 1256}},
    {"windows-1257 cp1257 x-cp1257 ", {"CP1257", 1257}},
    {"windows-1258 cp1258 x-cp1258 ", {"CP1258", 1258}},
    {"koi8-r koi8 cskoi8r ", {"KOI8-R", 20866}},
    {"koi8-u koi8-ru ", {"KOI8-U", 21866}},
    {"ibm866 cp866 csibm866 ", {"CP866", 866}},
    {"windows-874 cp874 tis-620 iso-8859-11 ", {"CP874", 874}},
    {"macintosh mac x-mac-roman csmacintosh ", {"MACINTOSH", 10000}},
    {"shift_jis shift-jis sjis x-sjis ms_kanji csshiftjis windows-31j cp932 ms932 ",
     {"CP932", kShiftJis}},
    {"euc-jp eucjp x-euc-jp cseucpkdfmtjapanese ", {"EUC-JP", kEucJp}},
    {"iso-2022-jp csiso2022jp ", {"ISO-2022-JP", kIso2022Jp}},
    {"gb2312 gbk euc-cn x-gbk cp936 ms936 windows-936 csgb2312 gb_2312-80 chinese "
     "eucgb2312_cn ",
     {"CP936", 936}},
    {"gb18030 ", {"GB18030", 54936}},
    {"big5 big5_tw csbig5 cn-big5 x-x-big5 cp950 ", {"CP950", 950}},
    {"euc-kr cseuckr ks_c_5601-1987 ks_c_5601-1989 ksc_5601 ksc5601 korean cp949 windows-949 "
     "csksc56011987 ",
     {"CP949", 949}},
    {"utf-16 utf-16be ", {"UTF-16BE", kUtf16Be}},
    {"utf-16le ", {"UTF-16LE", kUtf16Le}},
    {"utf-32 utf-32be ", {"UTF-32BE", kUtf32Be}},
    {"utf-32le ", {"UTF-32LE", kUtf32Le}},
};

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Matches whole labels, ignoring ASCII case. The added blank fixes the end of the word and the
// check before the hit fixes its start: "8859-2" is found inside "iso-8859-2" but refused, as a
// hyphen precedes it. Only the first hit in an entry is examined, so a label must stand ahead of
// longer ones that end in it, as "sjis" does before "x-sjis".
const Charset* FindCharset(std::string_view label) {
    // A label holding a blank could match across two neighbours in the table, such as "latin2 l2".
    if (label.empty() || label.find(' ') != std::string_view::npos) return nullptr;
    std::string word;
    for (const char c : label) word += Lower(c);
    word += ' ';
    for (const Entry& entry : kCharsets) {
        const std::size_t at = entry.labels.find(word);
        if (at != std::string_view::npos && (at == 0 || entry.labels[at - 1] == ' '))
            return &entry.charset;
    }
    return nullptr;
}

bool IsUnicode(unsigned codePage) {
    return codePage == kUtf16Le || codePage == kUtf16Be || codePage == kUtf32Le ||
           codePage == kUtf32Be;
}

// UTF-16 and UTF-32, which Windows' converter does not take, read the same on every system. A
// byte order mark decides the order of the bytes; without one the label does, and a label
// without an order means big endian.
std::string UnicodeToUtf8(std::string_view bytes, unsigned codePage, std::string_view replacement) {
    const std::size_t unit = codePage == kUtf32Le || codePage == kUtf32Be ? 4 : 2;
    bool big = codePage == kUtf16Be || codePage == kUtf32Be;
    // Builds a unit from its most significant byte down. It holds `big` by reference, so flipping
    // that flag below changes how the next call reads.
    const auto unitAt = [&](std::size_t i) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < unit; ++k)
            v = v << 8 | static_cast<unsigned char>(bytes[i + (big ? k : unit - 1 - k)]);
        return v;
    };
    std::size_t i = 0;
    if (bytes.size() >= unit && unitAt(0) != 0xFEFF) {
        // For the bytes FF FE under a big-endian label the first read gives 0xFFFE; after the flip
        // it gives 0xFEFF and the new order stays. If neither order shows a mark, the second flip
        // restores the label's order.
        big = !big;  // the mark of the other order?
        if (unitAt(0) != 0xFEFF) big = !big;
    }
    // Starts behind the mark so that it does not end up in the text.
    if (bytes.size() >= unit && unitAt(0) == 0xFEFF) i = unit;
    Utf8Text text(replacement);
    for (; i + unit <= bytes.size(); i += unit) {
        std::uint32_t c = unitAt(i);
        // A high surrogate joins only with a low one right after it: D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = 0x1F600. A lone surrogate stays as it is, and Char then treats it as
        // unreadable.
        if (unit == 2 && c >= 0xD800 && c < 0xDC00 && i + 2 * unit <= bytes.size()) {
            const std::uint32_t low = unitAt(i + unit);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += unit;
            }
        }
        text.Char(c);
    }
    // Bytes left over at the end, too few for a unit, count as unreadable.
    if (i < bytes.size()) text.Unreadable();
    return text.Take();
}

}  // namespace

// Returns false and leaves `out` untouched for surrogates and for values above 0x10FFFF.
bool AppendScalar(std::string& out, std::uint32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return false;
    if (c < 0x80) {
        out += static_cast<char>(c);
        return true;
    }
    const int extra = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    // The shifted 0xFF supplies the length bits of the lead byte. For U+20AC `extra` is 2, so the
    // lead is 0xE0 | 0x2 = 0xE2, and the loop adds 0x82 and 0xAC.
    out += static_cast<char>((0xFF << (7 - extra) & 0xFF) | c >> 6 * extra);
    for (int k = extra - 1; k >= 0; --k) out += static_cast<char>(0x80 | (c >> 6 * k & 0x3F));
    return true;
}

void Utf8Text::Char(std::uint32_t c) {
    if (!AppendScalar(text_, c)) {
        Unreadable();
        return;
    }
    afterUnreadable_ = false;
}

void Utf8Text::Append(std::string_view utf8) {
    // Empty text must not end a run of unreadable input, or the next fault would add a second
    // replacement.
    if (utf8.empty()) return;
    text_ += utf8;
    afterUnreadable_ = false;
}

// The flag stays set until Char or Append writes real text, so three bad units in a row leave one
// replacement.
void Utf8Text::Unreadable() {
    if (!afterUnreadable_) text_ += replacement_;
    afterUnreadable_ = true;
}

std::optional<std::string> CharsetToUtf8(std::string_view bytes, std::string_view label,
                                         std::string_view replacement) {
    // An unknown label gives nullopt, which a caller can tell from the empty string that empty
    // UTF-16 or UTF-32 input yields.
    const Charset* charset = FindCharset(label);
    if (!charset) return std::nullopt;
    if (IsUnicode(charset->codePage)) return UnicodeToUtf8(bytes, charset->codePage, replacement);
    return SystemToUtf8(bytes, *charset, replacement);
}

}  // namespace b64pdf
