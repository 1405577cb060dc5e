#include "Unit1.h"

#include "extract/extract.h"
#include "gui/show_message.h"

using namespace b64pdf::gui;

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
    ReadLayout("TForm1",
               TPublished()
                   .Field("Button1", Button1)
                   .Field("OpenDialog1", OpenDialog1)
                   .Method("Button1Click", [this](TObject* Sender) { Button1Click(Sender); }));
}

// Whatever the extraction raises goes on to the application's failure display.
void TForm1::Button1Click(TObject* /*Sender*/) {
    if (!OpenDialog1->Execute(Handle())) return;
    b64pdf::ExtractDocument(OpenDialog1->FileName, ShowMessage);
}
