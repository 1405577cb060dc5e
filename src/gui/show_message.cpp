/*
 * Forwards the text to the application's message box under its title.
 */
#include "gui/show_message.h"

#include "gui/application.h"

namespace b64pdf::gui {

void ShowMessage(const std::string& text) {
    Application->MessageBox(text, Application->Title(), MB_OK);
}

}  // namespace b64pdf::gui
