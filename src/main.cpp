// B64Pdf.exe: the Windows program. Files named on its command line (a file dropped on its icon,
// "Open with", "Send to") are extracted once the main window is on the screen.
#include "Unit1.h"
#include "gui/application.h"

#include <string>
#include <vector>

using b64pdf::gui::Application;
using b64pdf::gui::TApplication;

int main() {
    try {
        Application->Initialize();
        // The application has no window of its own: the main form, a top-level window without
        // owner, carries the program's taskbar button.
        Application->CreateForm(Form1);
        const std::vector<std::string> files = TApplication::Arguments();
        if (!files.empty()) Form1->Queue([files] { Form1->ExtractFiles(files); });
        Application->Run();
    } catch (...) {
        b64pdf::gui::ShowStartupFailure();
        return 1;
    }
    return 0;
}
