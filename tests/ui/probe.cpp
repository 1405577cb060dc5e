/*
 * Looks at and nudges another process's windows, and tests how files are shared. Window searches
 * run an enumeration whose callback collects matches into a struct passed through LPARAM; the
 * public finders then pick from that list. Nothing is cached, so each result describes the moment
 * of the call, and WaitFor is the means to repeat a look until it holds. Most failures come back
 * as an empty or null value, not as an exception.
 */
#include "probe.h"

#include <thread>

namespace ui {

// The condition is tested before the clock, so it runs at least once even with a zero limit. The
// last sleep is not cut short: the wait can overrun by about one period plus the time `ready`
// takes.
bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit,
             std::chrono::milliseconds period) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(period);
    }
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, 256);
    return name;
}

std::wstring TextOf(HWND window) {
    DWORD_PTR length = 0;
    // Sent as a message because GetWindowTextW does not fetch the text of a control in another
    // process. The timeout keeps a hung program from blocking the caller.
    if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
        return L"<no answer>";
    // One more character for the terminator, which WM_GETTEXT writes but does not count; the
    // resize below cuts it off.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    ::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                          SMTO_ABORTIFHUNG, 5000, &copied);
    text.resize(copied);
    return text;
}

int IdOf(HWND window) {
    return ::GetDlgCtrlID(window);
}

RECT ClientRect(HWND window) {
    RECT r{};
    ::GetClientRect(window, &r);
    return r;
}

// The rectangle is mapped as two points, its corners, from screen to parent coordinates.
RECT RectInParent(HWND child) {
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

namespace {

struct TopSearch {
    DWORD pid;
    const wchar_t* className;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTop(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<TopSearch*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    // The class name must match exactly, case included.
    if (pid == search.pid && ::IsWindowVisible(window) && ClassOf(window) == search.className)
        search.found.push_back(window);
    // TRUE keeps the enumeration going, so later matches are collected too.
    return TRUE;
}

struct ChildSearch {
    const wchar_t* className;
    int id;
    bool visibleOnly;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectChild(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<ChildSearch*>(param);
    if (ClassOf(window) != search.className) return TRUE;
    // -1 stands for any id.
    if (search.id != -1 && IdOf(window) != search.id) return TRUE;
    if (search.visibleOnly && !::IsWindowVisible(window)) return TRUE;
    search.found.push_back(window);
    return TRUE;
}

// EnumChildWindows also visits children of children, so controls nested at any depth are found.
std::vector<HWND> Children(HWND parent, const wchar_t* className, int id, bool visibleOnly) {
    ChildSearch search{className, id, visibleOnly, {}};
    ::EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

std::vector<HWND> TopWindows(DWORD pid, const wchar_t* className) {
    TopSearch search{pid, className, {}};
    ::EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Message boxes and the common file dialogs share this class, so a caller can't tell from the
// result alone which of them is open.
HWND OwnedDialog(DWORD pid, HWND owner) {
    for (HWND dialog : TopWindows(pid, L"#32770")) {
        if (::GetWindow(dialog, GW_OWNER) == owner) return dialog;
    }
    return nullptr;
}

// Hidden windows count here, unlike in VisibleDescendants.
HWND Descendant(HWND parent, const wchar_t* className, int id) {
    const auto found = Children(parent, className, id, false);
    return found.empty() ? nullptr : found.front();
}

std::vector<HWND> VisibleDescendants(HWND parent, const wchar_t* className) {
    return Children(parent, className, -1, true);
}

bool ShowsIcon(HWND box) {
    for (HWND control : VisibleDescendants(box, L"Static")) {
        const LONG style = ::GetWindowLongW(control, GWL_STYLE);
        // The type is a number in the low bits, not a set of flags: SS_ICON is 3 and SS_CENTER 1,
        // so testing without the mask would match centred text too.
        if ((style & SS_TYPEMASK) == SS_ICON && ::SendMessageW(control, STM_GETICON, 0, 0))
            return true;
    }
    return false;
}

std::vector<std::pair<int, int>> IconImageSizes(const std::wstring& exe, const wchar_t* name) {
    std::vector<std::pair<int, int>> sizes;
    // Mapped as data only: resources can be read, but none of the program's code runs.
    const HMODULE module = ::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return sizes;
    const HRSRC info = ::FindResourceW(module, name, RT_GROUP_ICON);
    const HGLOBAL data = info ? ::LoadResource(module, info) : nullptr;
    // A group: reserved, type and count (three WORDs), then 14-byte entries that begin with the
    // width and the height (0 stands for 256).
    const auto* bytes = static_cast<const unsigned char*>(data ? ::LockResource(data) : nullptr);
    if (bytes && ::SizeofResource(module, info) >= 6) {
        // The count is little-endian: bytes 1, 0 mean one image.
        const int count = bytes[4] | bytes[5] << 8;
        // Stops at the last entry that fits whole: two entries need 6 + 28 = 34 bytes, whatever
        // the count claims.
        for (int i = 0; i < count && 6u + 14u * (i + 1) <= ::SizeofResource(module, info); ++i) {
            const unsigned char* entry = bytes + 6 + 14 * i;
            sizes.emplace_back(entry[0] ? entry[0] : 256, entry[1] ? entry[1] : 256);
        }
    }
    ::FreeLibrary(module);
    return sizes;
}

// GetFocus would see only the calling thread's own windows, hence the query by thread.
HWND FocusOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

HCURSOR ShownCursor() {
    CURSORINFO info{};
    info.cbSize = sizeof info;
    if (!::GetCursorInfo(&info) || !(info.flags & CURSOR_SHOWING)) return nullptr;
    return info.hCursor;
}

bool SharedSystemCursors() {
    // Wine's ntdll names its version; Windows' has no such export.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return !(ntdll && ::GetProcAddress(ntdll, "wine_get_version"));
}

void PointAt(HWND window) {
    const RECT client = ClientRect(window);
    // A client rectangle starts at 0,0, so half of right and bottom is the middle: 134 by 51 gives
    // 67,25.
    PointAt(window, {client.right / 2, client.bottom / 2});
}

void PointAt(HWND window, POINT inClient) {
    ::ClientToScreen(window, &inClient);
    ::SetCursorPos(inClient.x, inClient.y);
}

// Each message waits at most five seconds and its outcome is ignored, so a hung window delays the
// caller but isn't reported.
void Settle(HWND window) {
    // A sent message is handled before the queued input, so one alone could come too early.
    for (int i = 0; i < 2; ++i) {
        DWORD_PTR result = 0;
        ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
    }
}

// Share mode 0 clashes with another open that reads or writes the file. A missing file gives false
// as well.
bool CanOpenAlone(const std::wstring& path) {
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    return true;
}

bool CanOpenToRead(const std::wstring& path) {
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    return true;
}

// This open permits every kind of sharing, so a sharing violation must come from the other side's
// share mode. Other errors, such as a missing file, give false.
bool HeldAlone(const std::wstring& path) {
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION;
    ::CloseHandle(h);
    return false;
}

std::vector<unsigned char> ReadAll(const std::wstring& path) {
    std::vector<unsigned char> bytes;
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    unsigned char buffer[65536];
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with 0 bytes. An error ends the loop too, and what
    // was read so far is returned.
    while (::ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    ::CloseHandle(h);
    return bytes;
}

std::vector<std::wstring> FilesIn(const std::wstring& directory) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    const HANDLE find = ::FindFirstFileW((directory + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileW has already filled in the first entry, so it is handled before the next is
    // asked for. The directory test also drops "." and "..".
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return names;
}

std::wstring SystemText(DWORD code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `buffer`, hence
    // the cast and the LocalFree. IGNORE_INSERTS leaves placeholders such as %1 as they are, since
    // no arguments are passed.
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // When there is no text for the code, buffer stays null and n is 0, which gives an empty
    // string.
    std::wstring text(buffer ? buffer : L"", n);
    ::LocalFree(buffer);
    while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.pop_back();
    return text;
}

}  // namespace ui
