// Names as b64pdf-cli prints them: a file name may hold any byte but "/" and NUL, and a line
// break or a terminal's escape codes in it must not reach the terminal as such.
#pragma once

#include <string>
#include <string_view>

namespace b64pdf::cli {

// `text` with each control character (C0, DEL, and C1 as UTF-8 spells it) written as "\xHH",
// byte by byte, except tab, line feed and carriage return, which are "\t", "\n" and "\r".
std::string Printable(std::string_view text);

}  // namespace b64pdf::cli
