// The main window: one button that runs the extraction on a file the user picks; files dropped
// on it or handed to the program at start go the same way.
#pragma once

#include <string>
#include <vector>

#include "gui/button.h"
#include "gui/form.h"
#include "gui/open_dialog.h"

class TForm1 : public b64pdf::gui::TForm {
  public:
    // Bound by name from the layout "TFORM1".
    b64pdf::gui::TButton* Button1 = nullptr;
    b64pdf::gui::TOpenDialog* OpenDialog1 = nullptr;
    void Button1Click(b64pdf::gui::TObject* Sender);

    // Runs the extraction on each of `files` in turn as if it had been picked in the dialog:
    // the same boxes, a failure shown and the next file taken. The dialog then starts at the
    // last of them.
    void ExtractFiles(const std::vector<std::string>& files);

    explicit TForm1(b64pdf::gui::TComponent* Owner);
};

extern TForm1* Form1;
