// UTF-8 inside the program, UTF-16 at the Windows boundary.
#pragma once

#include <string>
#include <string_view>

namespace b64pdf {

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

}  // namespace b64pdf
