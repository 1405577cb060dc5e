// The plain message box of the program.
#pragma once

#include <string>

namespace b64pdf::gui {

// Shows `text` with one OK button and no icon, captioned with the application title, modal to
// the program's windows; returns once the user has closed it.
void ShowMessage(const std::string& text);

}  // namespace b64pdf::gui
