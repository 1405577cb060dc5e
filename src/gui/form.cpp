/*
 * Turns a layout resource into a window with buttons and handles that window's messages.
 * ReadLayout parses the resource named after the form's class, fills the form and its components,
 * binds the published fields, scales the sizes and only then creates the windows; Show,
 * AcceptFiles and Queue need the window it makes. From WM_NCCREATE on, WindowProc finds the form
 * through the window's user data and passes messages to Dispatch. Failures in a handler go to the
 * application's display, while those in a layout leave ReadLayout as exceptions.
 */
#include "gui/form.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "gui/application.h"
#include "gui/button.h"
#include "gui/open_dialog.h"
#include "gui/screen_cursor.h"
#include "platform/windows/utf16.h"

namespace b64pdf::gui {

namespace {

// Both styles go to AdjustWindowRectEx and to CreateWindowExW; they must be the same in both, or
// the computed frame would not fit the window. WS_CLIPCHILDREN keeps the form's background from
// being painted over the buttons.
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = 0;
// Command ids of the buttons: clear of IDOK and IDCANCEL, which the dialog keys send.
constexpr int kFirstControlId = 100;
// Posted to the window for each queued action.
constexpr UINT kRunQueued = WM_APP;

// A dropped file list, released to the system whatever happens while it is read.
class DropHandle {
  public:
    explicit DropHandle(HDROP drop) : drop_(drop) {}
    ~DropHandle() { ::DragFinish(drop_); }
    // A copy would release the same list a second time.
    DropHandle(const DropHandle&) = delete;
    DropHandle& operator=(const DropHandle&) = delete;

    std::vector<std::string> Files() const {
        std::vector<std::string> files;
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        const UINT count = ::DragQueryFileW(drop_, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // Without a buffer the call returns the length less the terminating null, hence the +
            // 1. A path of 8 characters gets room for 9, and the resize to the count copied drops
            // the null again.
            std::wstring name(::DragQueryFileW(drop_, i, nullptr, 0) + 1, L'\0');
            const UINT n = ::DragQueryFileW(drop_, i, name.data(), static_cast<UINT>(name.size()));
            name.resize(n);
            // A name that could not be read has length 0 and is left out.
            if (!name.empty()) files.push_back(WideToUtf8(name));
        }
        return files;
    }

  private:
    HDROP drop_;
};

// Lets a table fix its value type: the charset constants are plain integers, which Named<BYTE>
// converts.
template <class T>
std::pair<std::string_view, T> Named(std::string_view name, T value) {
    return {name, value};
}

const std::pair<std::string_view, int> kSystemColors[] = {
    Named("clBtnFace", COLOR_BTNFACE),
    Named("clWindow", COLOR_WINDOW),
    Named("clWindowText", COLOR_WINDOWTEXT),
};

const std::pair<std::string_view, BYTE> kCharsets[] = {
    Named<BYTE>("ANSI_CHARSET", ANSI_CHARSET),
    Named<BYTE>("DEFAULT_CHARSET", DEFAULT_CHARSET),
    Named<BYTE>("SYMBOL_CHARSET", SYMBOL_CHARSET),
};

// Matches the identifier exactly, case included. A value that is no identifier already fails in
// IdentifierProperty, and an unknown one in FailProperty, which does not return.
template <class T, std::size_t N>
T Lookup(const std::pair<std::string_view, T> (&table)[N], const LayoutProperty& property) {
    const std::string& name = IdentifierProperty(property);
    for (const auto& [key, value] : table) {
        if (key == name) return value;
    }
    FailProperty(property, "invalid value of " + property.name);
}

// `owner` is only recorded in the component; ownership passes when the caller inserts the result.
std::unique_ptr<TComponent> CreateComponent(const LayoutObject& object, TComponent* owner) {
    if (object.className == "TButton") return std::make_unique<TButton>(owner);
    if (object.className == "TOpenDialog") return std::make_unique<TOpenDialog>(owner);
    throw EParserError("Layout line " + std::to_string(object.line) + ": class " +
                       object.className + " not found");
}

// Only ASCII letters are raised, so "TMainForm" looks for "TMAINFORM" and the other bytes of a
// UTF-8 name stay intact. The view points into the loaded module, so nothing has to be freed. Its
// length comes from SizeofResource, as the data need not end in a null.
std::string_view LayoutResource(const std::string& className) {
    std::string name = className;
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    const HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC info = ::FindResourceW(module, Utf8ToWide(name).c_str(), RT_RCDATA);
    HGLOBAL data = info ? ::LoadResource(module, info) : nullptr;
    const void* bytes = data ? ::LockResource(data) : nullptr;
    if (!bytes) throw Exception("Resource " + name + " not found");
    return {static_cast<const char*>(bytes), ::SizeofResource(module, info)};
}

int ScreenPixelsPerInch() {
    HDC screen = ::GetDC(nullptr);
    const int ppi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return ppi;
}

}  // namespace

// DestroyWindow sends the window's last messages to WindowProc before it returns, so it runs here,
// while the form's members still exist. The button windows go with their parent; the TButton
// objects follow in ~TComponent. handle_ is null when the window was closed earlier.
TForm::~TForm() {
    if (handle_) ::DestroyWindow(handle_);
}

void TForm::ReadProperty(const LayoutProperty& property, const TPublished& published) {
    const std::string& name = property.name;
    if (name == "Left" || name == "Top") {
        // The value is dropped, but reading it still rejects one that is no integer.
        IntegerProperty(property);  // the system places the window
    } else if (name == "Caption") {
        caption_ = StringProperty(property);
    } else if (name == "ClientWidth") {
        clientWidth_ = IntegerProperty(property);
    } else if (name == "ClientHeight") {
        clientHeight_ = IntegerProperty(property);
    } else if (name == "Color") {
        color_ = Lookup(kSystemColors, property);
    } else if (name == "Font.Charset") {
        font_.charset = Lookup(kCharsets, property);
    } else if (name == "Font.Color") {
        Lookup(kSystemColors, property);  // the buttons draw their text in the system's colour
    } else if (name == "Font.Height") {
        font_.height = IntegerProperty(property);
    } else if (name == "Font.Name") {
        font_.name = StringProperty(property);
    } else if (name == "Font.Style") {
        // The set replaces the whole style, so all flags are cleared first and an empty set means
        // a plain font.
        font_.bold = font_.italic = font_.underline = font_.strikeOut = false;
        for (const std::string& style : SetProperty(property)) {
            if (style == "fsBold")
                font_.bold = true;
            else if (style == "fsItalic")
                font_.italic = true;
            else if (style == "fsUnderline")
                font_.underline = true;
            else if (style == "fsStrikeOut")
                font_.strikeOut = true;
            else
                FailProperty(property, "invalid value of " + name);
        }
    } else if (name == "OldCreateOrder") {
        BooleanProperty(property);  // no OnCreate or OnDestroy handlers to order
    } else if (name == "PixelsPerInch") {
        pixelsPerInch_ = IntegerProperty(property);
        // ScaleTo divides by this value, so zero must not get through.
        if (pixelsPerInch_ <= 0) FailProperty(property, "invalid value of " + name);
    } else if (name == "TextHeight") {
        IntegerProperty(property);  // scaling follows the resolution alone
    } else {
        TComponent::ReadProperty(property, published);
    }
}

// `published` is a copy, so its record of bound fields belongs to this one reading.
void TForm::ReadLayout(const std::string& className, TPublished published) {
    const LayoutObject root = ParseLayout(LayoutResource(className));
    if (root.className != className) {
        throw EParserError("Layout line " + std::to_string(root.line) + ": " + className +
                           " expected");
    }
    SetName(root.name);
    for (const LayoutProperty& property : root.properties) ReadProperty(property, published);
    for (const LayoutObject& child : root.children) ReadChild(child, published);
    // Only now has each child had its chance to fill a field.
    published.CheckAllBound();
    // Scaling waits until everything is read, since PixelsPerInch may stand after the sizes it
    // applies to and the buttons must be known. It comes before CreateHandle, which takes the
    // sizes as they are then.
    ScaleTo(ScreenPixelsPerInch());
    CreateHandle(className);
}

// Layouts are one level deep: the form holds components, and these hold none. The form owns the
// component before its properties are read, so it is still freed with the form if one of them
// fails.
void TForm::ReadChild(const LayoutObject& object, TPublished& published) {
    if (!object.children.empty()) {
        throw EParserError("Layout line " + std::to_string(object.children.front().line) + ": " +
                           object.name + " cannot hold objects");
    }
    TComponent* component = InsertComponent(CreateComponent(object, this));
    component->SetName(object.name);
    for (const LayoutProperty& property : object.properties)
        component->ReadProperty(property, published);
    // Bound after its properties, so a published field does not point to a component whose reading
    // failed.
    published.BindField(*component, object.line);
    // A borrowed pointer: the form scales the buttons and makes their windows through this list,
    // while the component list owns them.
    if (auto* button = dynamic_cast<TButton*>(component)) buttons_.push_back(button);
}

// From 96 to 144 a client width of 400 becomes 600 and a font height of -12 becomes -18; the sign
// stays, as CreateFontW reads a negative height as that of the characters.
void TForm::ScaleTo(int pixelsPerInch) {
    if (pixelsPerInch == pixelsPerInch_) return;
    font_.height = ::MulDiv(font_.height, pixelsPerInch, pixelsPerInch_);
    clientWidth_ = ::MulDiv(clientWidth_, pixelsPerInch, pixelsPerInch_);
    clientHeight_ = ::MulDiv(clientHeight_, pixelsPerInch, pixelsPerInch_);
    for (TButton* button : buttons_) button->ScaleBy(pixelsPerInch, pixelsPerInch_);
    // Set last, because the lines above divide by the old value. A second call with the same
    // resolution then changes nothing.
    pixelsPerInch_ = pixelsPerInch;
}

void TForm::CreateHandle(const std::string& className) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const std::wstring windowClass = Utf8ToWide(className);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hIcon = Application->Icon();
    wc.hIconSm = Application->SmallIcon();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // A system colour serves as a class brush by its index plus one, so that index 0 differs from
    // no brush: COLOR_WINDOW, 5, is passed as 6.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(color_ + 1));
    wc.lpszClassName = windowClass.c_str();
    // A second form of the same class finds the class registered and uses it, with the icons and
    // background of the first.
    if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw Exception("Cannot register the window class " + className);

    // The buttons only borrow this font, so the form keeps it, and it must exist before they are
    // created.
    hfont_.reset(::CreateFontW(font_.height, 0, 0, 0, font_.bold ? FW_BOLD : FW_NORMAL,
                               font_.italic, font_.underline, font_.strikeOut, font_.charset,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_DONTCARE, Utf8ToWide(font_.name).c_str()));

    // CreateWindowExW wants the outer size. The adjusted rectangle grows on all sides and can
    // start below zero, so the size is the difference of its edges.
    RECT frame{0, 0, clientWidth_, clientHeight_};
    ::AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    // The system picks the position, as for any new top-level window.
    ::CreateWindowExW(kExStyle, windowClass.c_str(), Utf8ToWide(caption_).c_str(), kStyle,
                      CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                      frame.bottom - frame.top, nullptr, nullptr, instance, this);
    // WindowProc sets handle_ at WM_NCCREATE, from the `this` passed as the last argument, so the
    // result of the call is not needed.
    if (!handle_) throw Exception("Cannot create the window " + Name());

    // Frames can differ from what AdjustWindowRectEx assumed: make the client area exact.
    RECT client;
    ::GetClientRect(handle_, &client);
    // A client area of 296 where 300 was asked for gives 4, and the outer width grows by as much.
    const int dw = clientWidth_ - client.right, dh = clientHeight_ - client.bottom;
    if (dw != 0 || dh != 0) {
        RECT window;
        ::GetWindowRect(handle_, &window);
        ::SetWindowPos(handle_, nullptr, 0, 0, window.right - window.left + dw,
                       window.bottom - window.top + dh, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Tab order follows the order of creation.
    std::stable_sort(buttons_.begin(), buttons_.end(), [](const TButton* a, const TButton* b) {
        // Buttons of equal TabOrder keep the order of the layout, as the sort is stable.
        return a->TabOrder() < b->TabOrder();
    });
    int id = kFirstControlId;
    for (TButton* button : buttons_) button->CreateHandle(handle_, hfont_.get(), id++);
    // The window is not visible yet, so this is set before its first activation, which then gives
    // the focus to the first button in tab order.
    if (!buttons_.empty()) activeControl_ = buttons_.front()->Handle();
}

void TForm::Show() {
    // SW_SHOWDEFAULT takes the start-up information of the process into account.
    ::ShowWindow(handle_, SW_SHOWDEFAULT);
    ::UpdateWindow(handle_);
}

// An empty handler turns dropping off again. The window must exist already.
void TForm::AcceptFiles(TFilesEvent handler) {
    onDropFiles_ = std::move(handler);
    ::DragAcceptFiles(handle_, onDropFiles_ ? TRUE : FALSE);
}

// The action runs later, from the message loop and not inside the caller. Each queued action goes
// with one posted message, so when posting fails the action is taken back. The queue has no lock:
// call this on the window's thread.
void TForm::Queue(std::function<void()> action) {
    queued_.push_back(std::move(action));
    if (!::PostMessageW(handle_, kRunQueued, 0, 0)) {
        queued_.pop_back();
        throw Exception("Cannot post to the window " + Name());
    }
}

// The file names are copies, so the handler can work on them after the temporary DropHandle has
// released the list.
void TForm::DropFiles(HDROP drop) {
    // The list goes back to the system before the files are worked through.
    const std::vector<std::string> files = DropHandle(drop).Files();
    if (onDropFiles_ && !files.empty()) onDropFiles_(files);
}

void TForm::FocusActiveControl() {
    // The remembered control may have been destroyed since.
    if (activeControl_ && ::IsWindow(activeControl_)) ::SetFocus(activeControl_);
}

// Cases that return have settled the message; those that break leave it to DefWindowProcW as well.
LRESULT TForm::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            // BN_CLICKED is 0, just like the high word of a menu command; only a control's message
            // also carries a window in lParam.
            if (HIWORD(wParam) == BN_CLICKED && lParam) {
                const auto control = reinterpret_cast<HWND>(lParam);
                for (TButton* button : buttons_) {
                    if (button->Handle() == control) button->Click();
                }
                return 0;
            }
            break;
        case WM_ACTIVATE:
            // Keep the control that had the focus, and give it back on return.
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = ::GetFocus();
                // Focus outside this form is not remembered, so the control kept earlier stays.
                if (focus && ::IsChild(handle_, focus)) activeControl_ = focus;
                return 0;
            }
            if (HIWORD(wParam)) break;  // minimized
            FocusActiveControl();
            return 0;
        case WM_SETFOCUS:
            FocusActiveControl();
            return 0;
        case WM_DROPFILES:
            DropFiles(reinterpret_cast<HDROP>(wParam));
            return 0;
        case kRunQueued:
            if (!queued_.empty()) {
                // Taken off the queue before it runs: an action may queue another or open a
                // message box, whose own loop can deliver the next kRunQueued here. One that
                // throws is not run again either.
                const std::function<void()> action = std::move(queued_.front());
                queued_.pop_front();
                action();
            }
            return 0;
        case WM_SETCURSOR:
            // While work holds the window its cursor stays, wherever the mouse goes over it.
            if (Screen->AnswerSetCursor(lParam)) return TRUE;
            break;
        case WM_CTLCOLORBTN:
            // Paints the area around a button's edges in the form's colour. The system owns this
            // brush, so it is not deleted.
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(color_));
        case WM_DESTROY:
            // Ends the loop in TApplication::Run; closing another form leaves the program running.
            if (Application->MainForm() == this) ::PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            ::SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
            handle_ = nullptr;
            break;
        default:
            break;
    }
    return ::DefWindowProcW(handle_, message, wParam, lParam);
}

LRESULT CALLBACK TForm::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form = reinterpret_cast<TForm*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // Messages arrive before CreateWindowExW has returned, and Dispatch needs handle_ for
        // them.
        form->handle_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    // Some messages come even before WM_NCCREATE, when the window does not know its form yet.
    if (!form) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    // A failure must not unwind through the system's frames: it ends the handling of this
    // message and goes to the application's failure display.
    try {
        return form->Dispatch(message, wParam, lParam);
    } catch (...) {
        // Must be called inside the catch block, since it rethrows the current exception to read
        // its message.
        Application->HandleException();
        return 0;
    }
}

}  // namespace b64pdf::gui
