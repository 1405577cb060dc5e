// A top-level window built from its stored layout.
#pragma once

#include <windows.h>
// HDROP; after windows.h
#include <shellapi.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "gui/component.h"

namespace b64pdf::gui {

class TButton;

// Files handed to a window: full paths, UTF-8, in the order given.
using TFilesEvent = std::function<void(const std::vector<std::string>& files)>;

class TForm : public TComponent {
  public:
    explicit TForm(TComponent* owner) : TComponent(owner) {}
    ~TForm() override;

    HWND Handle() const { return handle_; }

    // Form1's own properties: Left, Top, Caption, ClientWidth, ClientHeight, Color, Font.*,
    // OldCreateOrder, PixelsPerInch, TextHeight.
    void ReadProperty(const LayoutProperty& property, const TPublished& published) override;

    // Shows the window as the program was asked to show its first one.
    void Show();

    // Makes the window take files dropped on it from the shell: each drop hands its files to
    // `handler`. Without a handler the window takes no files.
    void AcceptFiles(TFilesEvent handler);

    // Runs `action` from the message loop once the messages already waiting have been handled:
    // after Show, the window is on the screen first. A failure in it goes to the application's
    // failure display.
    void Queue(std::function<void()> action);

  protected:
    // Builds the form from the layout resource named after `className` in upper case, whose
    // root object must be of that class: its properties are set, its children are created and
    // bound to `published` by name, the layout is scaled from its PixelsPerInch to the screen's,
    // and the window is made, hidden. The window class is named `className` too.
    void ReadLayout(const std::string& className, TPublished published);

  private:
    struct FontDeleter {
        void operator()(HFONT font) const { ::DeleteObject(font); }
    };

    void ReadChild(const LayoutObject& object, TPublished& published);
    void ScaleTo(int pixelsPerInch);
    void CreateHandle(const std::string& className);
    void FocusActiveControl();
    void DropFiles(HDROP drop);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    std::string caption_;
    int clientWidth_ = 0, clientHeight_ = 0;
    int color_ = COLOR_BTNFACE;  // a system colour index
    struct {
        BYTE charset = DEFAULT_CHARSET;
        int height = -11;
        std::string name = "Tahoma";
        bool bold = false, italic = false, underline = false, strikeOut = false;
    } font_;
    int pixelsPerInch_ = 96;

    std::vector<TButton*> buttons_;  // in tab order once the window exists
    std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter> hfont_;
    HWND handle_ = nullptr;
    HWND activeControl_ = nullptr;  // gets the focus whenever the window does
    TFilesEvent onDropFiles_;
    std::deque<std::function<void()>> queued_;
};

}  // namespace b64pdf::gui
