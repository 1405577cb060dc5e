// The main window: one button that runs the extraction on a file the user picks.
#pragma once

#include "gui/button.h"
#include "gui/form.h"
#include "gui/open_dialog.h"

class TForm1 : public b64pdf::gui::TForm {
  public:
    // Bound by name from the layout "TFORM1".
    b64pdf::gui::TButton* Button1 = nullptr;
    b64pdf::gui::TOpenDialog* OpenDialog1 = nullptr;
    void Button1Click(b64pdf::gui::TObject* Sender);

    explicit TForm1(b64pdf::gui::TComponent* Owner);
};

extern TForm1* Form1;
