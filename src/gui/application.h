// The application object: title, icon, the main window, the message loop and the default
// display of failures.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/component.h"
#include "gui/form.h"

namespace b64pdf::gui {

class TApplication : public TComponent {
  public:
    // Derives the title from the executable's name and loads the icon "MAINICON".
    TApplication();
    ~TApplication() override;

    const std::string& Title() const { return title_; }
    HICON Icon() const { return icon_; }
    HICON SmallIcon() const { return smallIcon_; }
    // The first form created; closing it ends Run.
    TForm* MainForm() const { return mainForm_; }

    // Makes the system's common controls ready for the windows to come.
    void Initialize();

    // The arguments the program was started with, after its own name, as the system splits
    // its command line; UTF-8.
    static std::vector<std::string> Arguments();

    // Makes a `T` owned by the application and sets `reference` to it; none while it is built
    // and after a failure.
    template <class T>
    void CreateForm(T*& reference) {
        reference = nullptr;
        auto form = std::make_unique<T>(this);
        reference = form.get();
        AddForm(std::move(form));
    }

    // Shows the main form and runs the message loop until the main form has been closed.
    void Run();

    // The default failure display, for the failure being handled in a catch block: EAbort shows
    // nothing, any other failure its message in the error box.
    void HandleException() noexcept;
    // The error box: `message` with its full stop, captioned with the title, modal.
    void ShowException(const std::string& message);
    // A box owned by the active window of the program, so that its windows are disabled while
    // it is open. Returns the button that closed it.
    int MessageBox(const std::string& text, const std::string& caption, UINT flags);

  private:
    void AddForm(std::unique_ptr<TForm> form);

    std::string title_;
    HICON icon_ = nullptr;
    HICON smallIcon_ = nullptr;
    TForm* mainForm_ = nullptr;
};

// The one application object, made before the program's entry runs.
extern TApplication* const Application;

// For a failure being handled in a catch block before the message loop runs: the task-modal
// box "Application Error" naming its kind and its message.
void ShowStartupFailure() noexcept;

}  // namespace b64pdf::gui
