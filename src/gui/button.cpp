/*
 * Holds a button's layout values until its window exists. ReadProperty fills them, ScaleBy fits
 * them to the screen, and CreateHandle makes the window from them, so it must come last: nothing
 * here moves or retitles a window already made.
 */
#include "gui/button.h"

#include "platform/windows/utf16.h"

namespace b64pdf::gui {

void TButton::ReadProperty(const LayoutProperty& property, const TPublished& published) {
    const std::string& name = property.name;
    if (name == "Left") {
        left_ = IntegerProperty(property);
    } else if (name == "Top") {
        top_ = IntegerProperty(property);
    } else if (name == "Width") {
        width_ = IntegerProperty(property);
    } else if (name == "Height") {
        height_ = IntegerProperty(property);
    } else if (name == "Caption") {
        caption_ = StringProperty(property);
    } else if (name == "TabOrder") {
        tabOrder_ = IntegerProperty(property);
    } else if (name == "OnClick") {
        // The handler is looked up at once, so a layout naming an unpublished method fails while
        // it is read, not at the first click.
        OnClick = published.FindMethod(IdentifierProperty(property), property.line);
    } else {
        TComponent::ReadProperty(property, published);
    }
}

// MulDiv rounds to the nearest integer: from 96 to 120 a width of 75 becomes 94 and a height of 25
// becomes 31.
void TButton::ScaleBy(int m, int d) {
    left_ = ::MulDiv(left_, m, d);
    top_ = ::MulDiv(top_, m, d);
    width_ = ::MulDiv(width_, m, d);
    height_ = ::MulDiv(height_, m, d);
}

// For a child window the menu argument carries the command id. WM_SETFONT does not hand over the
// font, so the caller must keep it for as long as the button's window uses it.
void TButton::CreateHandle(HWND parent, HFONT font, int id) {
    handle_ = ::CreateWindowExW(
        0, L"BUTTON", Utf8ToWide(caption_).c_str(),
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, left_, top_, width_, height_, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    if (!handle_) throw Exception("Cannot create the window of " + Name());
    ::SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void TButton::Click() {
    if (OnClick) OnClick(this);
}

}  // namespace b64pdf::gui
