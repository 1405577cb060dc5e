// SenderName reads any window without failing; SafeFileName turns any name, and any name the
// window gives, into one that is safe by rules checked here afresh, and leaves a safe name as it
// is; NumberedName keeps it safe. A name written as a JSON string or an XML attribute, escaped as
// writers escape it, comes back as it was; so does one written as a YAML key or percent-encoded
// in a URL's last segment, when it looks like a file name (and nothing otherwise).
//
// The mail headers read in two pieces, cut where that number says, name what they name read whole.
//
// Input: two bytes that give the number for NumberedName, then the text: the window, and the name.
#include <string>
#include <string_view>

#include "check.h"
#include "extract/names/mail_name.h"
#include "extract/outputs/safe_name.h"
#include "extract/names/sender_name.h"

namespace {

using b64pdf::fuzz::Check;

// The code points of `s`, or false when it is no well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF).
bool DecodeUtf8(std::string_view s, std::u32string& out) {
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        std::size_t length = 0;
        if (lead < 0x80) length = 1;
        if (lead >> 5 == 0x6) length = 2;
        if (lead >> 4 == 0xE) length = 3;
        if (lead >> 3 == 0x1E) length = 4;
        if (length == 0 || i + length > s.size()) return false;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if (b >> 6 != 2) return false;
            c = c << 6 | (b & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return false;
        out += c;
        i += length;
    }
    return true;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

std::string Lowered(std::string_view s) {
    std::string out;
    for (const char c : s) out += Lower(c);
    return out;
}

void CheckSafe(const std::string& name) {
    Check(name.size() <= b64pdf::kMaxNameBytes, "a safe name is longer than kMaxNameBytes");
    std::u32string text;
    Check(DecodeUtf8(name, text), "a safe name is no valid UTF-8", name.c_str());
    for (const char32_t c : text) {
        Check(c >= 0x20 && !(c >= 0x7F && c <= 0x9F), "a safe name holds a control", name.c_str());
        Check(c != 0x2028 && c != 0x2029 && !(c >= 0x202A && c <= 0x202E) &&
                  !(c >= 0x2066 && c <= 0x2069),
              "a safe name holds a separator or a bidirectional control", name.c_str());
        Check(c != 0x061C && !(c >= 0x200B && c <= 0x200F) && !(c >= 0x2060 && c <= 0x2064) &&
                  c != 0xFEFF,
              "a safe name holds an invisible character or a direction mark", name.c_str());
        Check(std::u32string_view(U"<>:\"/\\|?*").find(c) == std::u32string_view::npos,
              "a safe name holds a character that Windows refuses", name.c_str());
    }
    Check(name.size() > 4 && Lowered(name.substr(name.size() - 4)) == ".pdf",
          "a safe name does not end in .pdf after a stem", name.c_str());
    Check(name[0] != '.' && name[0] != '-' && name[0] != ' ',
          "a safe name begins with a dot, a dash or a blank", name.c_str());
    const char last = name[name.size() - 5];
    Check(last != '.' && last != ' ', "a safe name's stem ends in a dot or a blank", name.c_str());
    std::string base = Lowered(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (const char* device : {"con", "prn", "aux", "nul", "conin$", "conout$"})
        Check(base != device, "a safe name is a device name", name.c_str());
    const bool port =
        base.size() >= 4 && (base.substr(0, 3) == "com" || base.substr(0, 3) == "lpt");
    const std::string number = port ? base.substr(3) : "";
    Check(!port || (number.size() != 1 || number[0] < '0' || number[0] > '9'),
          "a safe name is a port's device name", name.c_str());
    Check(!port || (number != "\xC2\xB9" && number != "\xC2\xB2" && number != "\xC2\xB3"),
          "a safe name is a port's device name", name.c_str());
    Check(b64pdf::SafeFileName(name) == name, "a safe name is not kept as it is", name.c_str());
}

void CheckSafeFileName(std::string_view name, unsigned n) {
    const std::string safe = b64pdf::SafeFileName(name);
    const std::string numbered = b64pdf::NumberedName(safe, n);
    if (safe.empty()) {
        Check(numbered.empty(), "a number given to no name");
        return;
    }
    CheckSafe(safe);
    CheckSafe(numbered);
    if (n < 2) {
        Check(numbered == safe, "the name numbered below 2 is not the name itself");
        return;
    }
    const std::string suffix = " (" + std::to_string(n) + ")";
    Check(numbered.size() >= suffix.size() + 4 &&
              numbered.compare(numbered.size() - 4 - suffix.size(), suffix.size(), suffix) == 0,
          "the number does not stand before the extension", numbered.c_str());
}

// With backslash escapes, as JSON strings and YAML's double-quoted scalars write them: a control
// as `control` and two hex digits.
std::string BackslashEscaped(std::string_view name, std::string_view control) {
    std::string out;
    for (const char c : name) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            const char hex[] = "0123456789abcdef";
            out += control;
            out += hex[static_cast<unsigned char>(c) >> 4];
            out += hex[static_cast<unsigned char>(c) & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// A YAML key or a URL's last segment names a file when it ends in an extension of one to eight
// ASCII letters and digits, a letter among them, after a stem.
bool NamesAFile(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view extension = name.substr(dot + 1);
    bool letter = false;
    for (const char c : extension) {
        const bool isLetter = Lower(c) >= 'a' && Lower(c) <= 'z';
        if (!isLetter && (c < '0' || c > '9')) return false;
        letter = letter || isLetter;
    }
    return letter && extension.size() <= 8;
}

// Every byte percent-encoded, as a URL's path segment may be.
std::string PercentEncoded(std::string_view name) {
    std::string out;
    const char hex[] = "0123456789ABCDEF";
    for (const char c : name) {
        out += '%';
        out += hex[static_cast<unsigned char>(c) >> 4];
        out += hex[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

std::string XmlEscaped(std::string_view name) {
    std::string out;
    for (const char c : name) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (static_cast<unsigned char>(c) <= 0x20) {
            out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    b64pdf::fuzz::Choices choices(data, size);
    const unsigned n = choices.Byte() << 8 | choices.Byte();
    const std::string text(reinterpret_cast<const char*>(data) + choices.Used(),
                           size - choices.Used());

    const std::string sent = b64pdf::SenderName(text);
    CheckSafeFileName(text, n);
    CheckSafeFileName(sent, n);

    b64pdf::names::MailNames pieces;
    const std::size_t cut = n % (text.size() + 1);
    pieces.Read(std::string_view(text).substr(0, cut));
    pieces.Read(std::string_view(text).substr(cut));
    const auto inPieces = pieces.Name();
    const auto whole = b64pdf::names::MimeName(text);
    Check(inPieces.has_value() == whole.has_value() &&
              (!whole || (inPieces->at == whole->at && inPieces->name == whole->name)),
          "the mail headers read in two pieces name another name");

    if (text.empty()) return 0;
    Check(b64pdf::SenderName("{\"id\":1,\"fileName\":\"" + BackslashEscaped(text, "\\u00") +
                             "\",\"data\":\"") == text,
          "a JSON string's name did not come back");
    Check(b64pdf::SenderName("<file filename=\"" + XmlEscaped(text) + "\">\r\n") == text,
          "an XML attribute's name did not come back");
    const std::string file = NamesAFile(text) ? text : std::string();
    Check(
        b64pdf::SenderName("- \"" + BackslashEscaped(text, "\\x") + "\": !!binary |\n    ") == file,
        "a YAML key's name did not come back", text.c_str());
    if (text.size() > 16 << 10) return 0;  // a header line so long names nothing
    Check(b64pdf::SenderName("Content-Location: https://example.org/d/" + PercentEncoded(text) +
                             "?x=/y.pdf\r\n\r\n") == file,
          "a Content-Location's name did not come back", text.c_str());
    return 0;
}
