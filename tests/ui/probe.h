// What the UI driver sees of another program: its windows, their texts and states, and files,
// through the window functions only.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ui {

using namespace std::chrono_literals;

// Polls `ready` every `period` until it holds or `limit` has passed; true when it held.
bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit = 10s,
             std::chrono::milliseconds period = 50ms);

std::wstring ClassOf(HWND window);
// The text of a window of any process (WM_GETTEXT, which crosses processes).
std::wstring TextOf(HWND window);
int IdOf(HWND window);
// `window`'s client rectangle, or a child's rectangle in its parent's client coordinates.
RECT ClientRect(HWND window);
RECT RectInParent(HWND child);

// The visible top-level windows of process `pid` of class `className`.
std::vector<HWND> TopWindows(DWORD pid, const wchar_t* className);
// The first visible dialog-class window (#32770) of process `pid` owned by `owner`.
HWND OwnedDialog(DWORD pid, HWND owner);
// The first descendant of `parent` of class `className` with control id `id` (any id when -1).
HWND Descendant(HWND parent, const wchar_t* className, int id = -1);
// The visible descendants of `parent` of class `className`.
std::vector<HWND> VisibleDescendants(HWND parent, const wchar_t* className);
// True when `box` shows an icon: a visible static control of the icon style that holds one.
bool ShowsIcon(HWND box);

// The sizes (width, height) of the images of the icon resource `name` in the program `exe`.
std::vector<std::pair<int, int>> IconImageSizes(const std::wstring& exe, const wchar_t* name);

// The window that has the keyboard focus in the GUI thread of `window`.
HWND FocusOf(HWND window);

// The cursor on the screen, null while none shows. Windows reports the one that the window
// under the mouse set; Wine the one of the thread whose window is in the foreground.
HCURSOR ShownCursor();
// True when the system's cursors are one set of handles for every process, as on Windows; under
// Wine each process loads its own.
bool SharedSystemCursors();
// Moves the mouse to the middle of `window`'s client area, or to `inClient` in it.
void PointAt(HWND window);
void PointAt(HWND window, POINT inClient);
// Returns once the thread of `window` has handled what was queued for it before, input
// included: two messages sent to it in turn, each answered from its message loop.
void Settle(HWND window);

// Opening `path` for reading, shared with nobody, succeeds now.
bool CanOpenAlone(const std::wstring& path);
// Opening `path` for reading, shared with other readers, succeeds now.
bool CanOpenToRead(const std::wstring& path);
// Opening `path` for reading, shared with every other open, fails now with a sharing violation:
// another has it open and shares it with nobody.
bool HeldAlone(const std::wstring& path);
std::vector<unsigned char> ReadAll(const std::wstring& path);
// The names of the files in `directory`.
std::vector<std::wstring> FilesIn(const std::wstring& directory);
// The system's text for `code`, with trailing blanks, control characters and full stops removed.
std::wstring SystemText(DWORD code);

}  // namespace ui
