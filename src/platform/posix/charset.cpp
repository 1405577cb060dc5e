#include <iconv.h>

#include <cerrno>
#include <string>

#include "platform/charset_system.h"

namespace b64pdf {

namespace {

// One conversion to UTF-8, in its own state.
class Conversion {
  public:
    explicit Conversion(const std::string& from) : cd_(iconv_open("UTF-8", from.c_str())) {}
    ~Conversion() {
        if (Opened()) iconv_close(cd_);
    }
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    bool Opened() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts what `in` holds, and with `in` null ends the text in the initial state. Returns 0
    // when all of it is converted, else the errno: E2BIG (more text follows), EILSEQ (an invalid
    // sequence stands at `in`), EINVAL (the text ends inside a character).
    int Convert(char** in, std::size_t* inLeft, Utf8Text& text) {
        char buffer[256];
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(cd_, in, inLeft, &out, &outLeft);
        text.Append(std::string_view(buffer, static_cast<std::size_t>(out - buffer)));
        return done == static_cast<std::size_t>(-1) ? errno : 0;
    }

  private:
    iconv_t cd_;
};

}  // namespace

std::optional<std::string> SystemToUtf8(std::string_view bytes, const Charset& charset,
                                        std::string_view replacement) {
    Conversion conversion{std::string(charset.iconvName)};
    if (!conversion.Opened()) return std::nullopt;
    Utf8Text text(replacement);
    std::string input(bytes);
    char* in = input.data();
    std::size_t inLeft = input.size();
    while (inLeft > 0) {
        const int error = conversion.Convert(&in, &inLeft, text);
        if (error == 0 || error == E2BIG) continue;
        // An invalid sequence costs its first byte and the text goes on; one cut off at the end,
        // or an error of the converter, ends it.
        text.Unreadable();
        if (error != EILSEQ) break;
        ++in;
        --inLeft;
    }
    while (conversion.Convert(nullptr, nullptr, text) == E2BIG) {
    }
    return text.Take();
}

}  // namespace b64pdf
