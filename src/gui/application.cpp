#include "gui/application.h"

#include <commctrl.h>
#include <cxxabi.h>
#include <shellapi.h>

#include <cstdlib>
#include <new>
#include <optional>
#include <typeinfo>

#include "gui/screen_cursor.h"
#include "gui/title.h"
#include "platform/errors.h"
#include "platform/windows/utf16.h"

namespace b64pdf::gui {

namespace {

std::string ModuleFileName() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) return WideToUtf8(std::wstring_view(path.data(), n));
        path.resize(path.size() * 2);
    }
}

HICON LoadMainIcon(int metricX, int metricY) {
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON,
                                           ::GetSystemMetrics(metricX), ::GetSystemMetrics(metricY),
                                           LR_SHARED));
}

// The message of the failure being handled; none for the silent EAbort.
std::optional<std::string> CurrentFailureMessage() {
    try {
        throw;
    } catch (const EAbort&) {
        return std::nullopt;
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::bad_alloc&) {
        return EOutOfMemory().Message();
    } catch (const std::exception& e) {
        return std::string(e.what());
    } catch (...) {
        return std::string("Unknown failure");
    }
}

// The class name of the failure being handled, without its namespaces: "EFOpenError".
std::string CurrentFailureKind() {
    try {
        throw;
    } catch (const std::exception& e) {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> name(
            abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), std::free);
        std::string kind = status == 0 && name ? name.get() : typeid(e).name();
        const std::size_t colon = kind.rfind("::");
        return colon == std::string::npos ? kind : kind.substr(colon + 2);
    } catch (...) {
        return "Exception";
    }
}

TApplication theApplication;

}  // namespace

TApplication* const Application = &theApplication;

TApplication::TApplication()
    : TComponent(nullptr),
      title_(ApplicationTitle(ModuleFileName())),
      icon_(LoadMainIcon(SM_CXICON, SM_CYICON)),
      smallIcon_(LoadMainIcon(SM_CXSMICON, SM_CYSMICON)) {}

TApplication::~TApplication() {
    // The forms go while the application is whole: their windows still ask for it.
    DestroyComponents();
    mainForm_ = nullptr;
}

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
}

std::vector<std::string> TApplication::Arguments() {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&::LocalFree)> argv(
        ::CommandLineToArgvW(::GetCommandLineW(), &count), &::LocalFree);
    std::vector<std::string> arguments;
    for (int i = 1; argv && i < count; ++i) arguments.push_back(WideToUtf8(argv.get()[i]));
    return arguments;
}

void TApplication::AddForm(std::unique_ptr<TForm> form) {
    TForm* raw = InsertComponent(std::move(form));
    if (!mainForm_) mainForm_ = raw;
}

void TApplication::Run() {
    if (!mainForm_) return;
    mainForm_->Show();
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Tab and the arrow keys move the focus among the main form's controls.
        const HWND main = mainForm_->Handle();
        if (main && ::IsDialogMessageW(main, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

void TApplication::HandleException() noexcept {
    try {
        if (const auto message = CurrentFailureMessage()) ShowException(*message);
    } catch (...) {
        // Nothing is left to show a failure of the display itself with.
    }
}

void TApplication::ShowException(const std::string& message) {
    MessageBox(DisplayText(message), title_, MB_OK | MB_ICONERROR);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, UINT flags) {
    // The box comes with the normal cursor, also amid work; the work's cursor comes back after
    // it for as long as the work goes on.
    const TDefaultCursor normal;
    HWND owner = ::GetActiveWindow();
    if (!owner && mainForm_) owner = mainForm_->Handle();
    return ::MessageBoxW(owner, Utf8ToWide(text).c_str(), Utf8ToWide(caption).c_str(), flags);
}

void ShowStartupFailure() noexcept {
    try {
        const std::string kind = CurrentFailureKind();
        const std::string text = kind + ": " + DisplayText(CurrentFailureMessage().value_or(kind));
        ::MessageBoxW(nullptr, Utf8ToWide(text).c_str(), L"Application Error",
                      MB_OK | MB_ICONERROR | MB_TASKMODAL);
    } catch (...) {
    }
}

}  // namespace b64pdf::gui
