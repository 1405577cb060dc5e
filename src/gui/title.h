// The application's title, derived from the executable's name.
#pragma once

#include <string>
#include <string_view>

namespace b64pdf::gui {

// The name of `exePath` without its directory ("\", "/" or ":" end one), cut at its first full
// stop, with every ASCII letter after the first character in lower case: "C:\x\PDF.EXE" gives
// "Pdf", "MyTool.portable.exe" gives "Mytool". Other characters are kept as they are.
std::string ApplicationTitle(std::string_view exePath);

}  // namespace b64pdf::gui
