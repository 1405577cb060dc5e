// B64Pdf.exe: the Windows program. It reads no command line.
#include "Unit1.h"
#include "gui/application.h"

using b64pdf::gui::Application;

int main() {
    try {
        Application->Initialize();
        // The application has no window of its own: the main form, a top-level window without
        // owner, carries the program's taskbar button.
        Application->CreateForm(Form1);
        Application->Run();
    } catch (...) {
        b64pdf::gui::ShowStartupFailure();
        return 1;
    }
    return 0;
}
