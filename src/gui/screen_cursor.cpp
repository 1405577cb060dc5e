#include "gui/screen_cursor.h"

namespace b64pdf::gui {

namespace {

TScreen theScreen;

HCURSOR SystemCursor(TCursor cursor) {
    return ::LoadCursorW(nullptr, cursor == TCursor::crHourGlass ? IDC_WAIT : IDC_ARROW);
}

// Asks the window under the mouse, when it is one of this thread's, for its cursor, as the
// system does when the mouse moves; true when there was one to ask.
bool AskWindowUnderMouse() {
    POINT p;
    if (!::GetCursorPos(&p)) return false;
    const HWND window = ::WindowFromPoint(p);
    if (!window || ::GetWindowThreadProcessId(window, nullptr) != ::GetCurrentThreadId())
        return false;
    const auto hit = ::SendMessageW(window, WM_NCHITTEST, 0,
                                    MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
    ::SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                   MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
    return true;
}

}  // namespace

TScreen* const Screen = &theScreen;

void TScreen::SetCursor(TCursor cursor) {
    cursor_ = cursor;
    if (cursor == TCursor::crDefault && AskWindowUnderMouse()) return;
    ::SetCursor(SystemCursor(cursor));
}

bool TScreen::AnswerSetCursor(LPARAM lParam) const {
    if (cursor_ == TCursor::crDefault || LOWORD(lParam) != HTCLIENT) return false;
    ::SetCursor(SystemCursor(cursor_));
    return true;
}

TScreenCursorScope::TScreenCursorScope(TCursor cursor) : saved_(Screen->Cursor()) {
    Screen->SetCursor(cursor);
}

TScreenCursorScope::~TScreenCursorScope() {
    Screen->SetCursor(saved_);
}

}  // namespace b64pdf::gui
