// MakeOutputFileName takes any path and any clock reading: the result is the source less its
// extension, then 18 characters ("_hh_nn_ss_zzz_.pdf"), in the source's directory, its base name
// cut by less than a character where the name would not fit a directory entry. Both the Windows
// delimiters and the POSIX one.
//
// Input: one byte that picks the delimiters (low bit), eight bytes of clock fields, then the path.
#include <string>
#include <string_view>

#include "check.h"
#include "extract/outputs/output_name.h"
#include "platform/path.h"

namespace {

std::string_view DirectoryPart(std::string_view path, std::string_view delimiters) {
    const std::size_t last = path.find_last_of(delimiters);
    return last == std::string_view::npos ? std::string_view() : path.substr(0, last + 1);
}

// The extension: from the last "." on, when no delimiter follows it.
std::size_t ExtensionLength(std::string_view path, std::string_view delimiters) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return 0;
    if (path.find_first_of(delimiters, dot) != std::string_view::npos) return 0;
    return path.size() - dot;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace b64pdf;
    using b64pdf::fuzz::Check;
    b64pdf::fuzz::Choices choices(data, size);
    const std::string_view delimiters = (choices.Byte() & 1) ? "\\:" : "/";
    TSystemTime clock;
    for (std::uint16_t* field : {&clock.Hour, &clock.Minute, &clock.Second, &clock.Millisecond})
        *field = static_cast<std::uint16_t>(choices.Byte() << 8 | choices.Byte());
    const std::string source(reinterpret_cast<const char*>(data) + choices.Used(),
                             size - choices.Used());

    const std::string result = MakeOutputFileName(source, clock, delimiters);
    const std::size_t whole = source.size() - ExtensionLength(source, delimiters);
    Check(result.size() >= 18, "the result is shorter than its stamp");
    const std::size_t kept = result.size() - 18;
    Check(kept <= whole, "the result is longer than the source less its extension plus 18");
    Check(std::string_view(result).substr(0, kept) == std::string_view(source).substr(0, kept),
          "the result does not begin with the source less its extension");
    Check(DirectoryPart(result, delimiters) == DirectoryPart(source, delimiters),
          "the result lies in another directory than the source");
    const std::size_t nameLength =
        b64pdf::NameLength(std::string_view(result).substr(DirectoryPart(result, delimiters).size()));
    Check(nameLength <= kMaxNameLength, "the name is longer than a directory entry takes");
    // Cut only where it had to be, and then by less than a character.
    Check(kept == whole || nameLength + 4 > kMaxNameLength, "the name was cut shorter than it had to be");
    const std::string_view stamp = std::string_view(result).substr(kept);
    const char pattern[] = "_##_##_##_###_.pdf";
    for (std::size_t i = 0; i < stamp.size(); ++i)
        Check(pattern[i] == '#' ? IsDigit(stamp[i]) : stamp[i] == pattern[i],
              "the stamp is not _hh_nn_ss_zzz_.pdf");
    return 0;
}
