#include "gui/open_dialog.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "platform/windows/utf16.h"

namespace b64pdf::gui {

namespace {

// Room for the longest path the system takes.
constexpr std::size_t kFileNameChars = 32768;

}  // namespace

bool TOpenDialog::Execute(HWND owner) {
    std::vector<wchar_t> file(kFileNameChars, L'\0');
    const std::wstring initial = Utf8ToWide(FileName);
    initial.copy(file.data(), std::min(initial.size(), file.size() - 1));

    // No filter (all files), no title, no initial directory or default extension; neither the
    // path nor the file must exist.
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;
    if (!::GetOpenFileNameW(&ofn)) return false;
    FileName = WideToUtf8(file.data());
    return true;
}

}  // namespace b64pdf::gui
