#include "Unit1.h"

#include "extract/extract.h"
#include "gui/application.h"
#include "gui/screen_cursor.h"
#include "gui/show_message.h"
#include "platform/path.h"

using namespace b64pdf::gui;

TForm1* Form1 = nullptr;

namespace {

// The source is held shared with nobody, from its opening until the "ok" box is closed.
void Extract(const std::string& file) {
    b64pdf::ExtractOptions options;
    options.sourceAlone = true;
    b64pdf::ExtractDocument(file, ShowMessage, options);
}

}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
    ReadLayout("TForm1",
               TPublished()
                   .Field("Button1", Button1)
                   .Field("OpenDialog1", OpenDialog1)
                   .Method("Button1Click", [this](TObject* Sender) { Button1Click(Sender); }));
    AcceptFiles([this](const std::vector<std::string>& files) { ExtractFiles(files); });
}

// Whatever the extraction raises goes on to the application's failure display, once the busy
// cursor is gone.
void TForm1::Button1Click(TObject* /*Sender*/) {
    if (!OpenDialog1->Execute(Handle())) return;
    const TBusyCursor busy;
    Extract(OpenDialog1->FileName);
}

void TForm1::ExtractFiles(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        // A name given at start may be relative to the working directory; the dialog and a
        // drop give full paths.
        OpenDialog1->FileName = b64pdf::ExpandFileName(file);
        try {
            const TBusyCursor busy;
            Extract(OpenDialog1->FileName);
        } catch (...) {
            Application->HandleException();
        }
    }
}
