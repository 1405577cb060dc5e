// The cursor the program shows over its windows, as a whole: the busy cursor while work holds
// the window, the windows' own cursors otherwise.
#pragma once

#include <windows.h>

namespace b64pdf::gui {

enum class TCursor {
    crDefault,    // each window shows its own: its class's cursor over its client area
    crHourGlass,  // the system's wait cursor
};

// The program's cursor, on the UI thread.
class TScreen {
  public:
    TCursor Cursor() const { return cursor_; }
    // Shows `cursor` at once. Back to crDefault, the window under the mouse picks its cursor as
    // on a move of the mouse.
    void SetCursor(TCursor cursor);

    // A window's answer to WM_SETCURSOR (its `lParam`): while a cursor other than crDefault is
    // set, that cursor over any client area, and true: the message is handled. False otherwise,
    // for the default handling.
    bool AnswerSetCursor(LPARAM lParam) const;

  private:
    TCursor cursor_ = TCursor::crDefault;
};

// The one screen object of the program.
extern TScreen* const Screen;

// Sets the screen cursor for its lifetime; the cursor set before comes back when it goes.
class TScreenCursorScope {
  public:
    explicit TScreenCursorScope(TCursor cursor);
    ~TScreenCursorScope();
    TScreenCursorScope(const TScreenCursorScope&) = delete;
    TScreenCursorScope& operator=(const TScreenCursorScope&) = delete;

  private:
    TCursor saved_;
};

// The wait cursor while work runs on the UI thread and holds the window.
class TBusyCursor : public TScreenCursorScope {
  public:
    TBusyCursor() : TScreenCursorScope(TCursor::crHourGlass) {}
};

// The normal cursor while a box is open, even amid work; the work's cursor comes back after it.
class TDefaultCursor : public TScreenCursorScope {
  public:
    TDefaultCursor() : TScreenCursorScope(TCursor::crDefault) {}
};

}  // namespace b64pdf::gui
