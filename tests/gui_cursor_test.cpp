// The screen cursor on the test's own thread: what GetCursor gives is what the thread set.
#include <gtest/gtest.h>

#include "gui/screen_cursor.h"

namespace b64pdf::gui {
namespace {

HCURSOR Wait() {
    return ::LoadCursorW(nullptr, IDC_WAIT);
}
HCURSOR Arrow() {
    return ::LoadCursorW(nullptr, IDC_ARROW);
}
// The screen's cursor is `cursor`, and the thread shows `shown`.
void ExpectShown(TCursor cursor, HCURSOR shown) {
    EXPECT_EQ(Screen->Cursor(), cursor);
    EXPECT_EQ(::GetCursor(), shown);
}
LPARAM SetCursorOver(int hitTest) {
    return MAKELPARAM(static_cast<WORD>(hitTest), WM_MOUSEMOVE);
}

TEST(ScreenCursor, BusyShowsTheWaitCursorUntilItGoes) {
    ASSERT_EQ(Screen->Cursor(), TCursor::crDefault);
    {
        const TBusyCursor busy;
        ExpectShown(TCursor::crHourGlass, Wait());
    }
    // No window of this thread is under the mouse: the arrow.
    ExpectShown(TCursor::crDefault, Arrow());
}

TEST(ScreenCursor, ABoxAmidWorkHasTheNormalCursorAndTheWaitCursorComesBackAfterIt) {
    const TBusyCursor busy;
    {
        const TDefaultCursor box;
        ExpectShown(TCursor::crDefault, Arrow());
    }
    ExpectShown(TCursor::crHourGlass, Wait());
}

TEST(ScreenCursor, ABoxAfterTheWorkLeavesTheNormalCursor) {
    { const TBusyCursor busy; }
    { const TDefaultCursor box; }
    ExpectShown(TCursor::crDefault, Arrow());
}

TEST(ScreenCursor, WhileBusyAWindowAnswersSetCursorOverItsClientAreaWithTheWaitCursor) {
    const TBusyCursor busy;
    ::SetCursor(Arrow());  // as a move of the mouse would have it
    EXPECT_TRUE(Screen->AnswerSetCursor(SetCursorOver(HTCLIENT)));
    EXPECT_EQ(::GetCursor(), Wait());

    // The frame keeps its own cursors: the sizing arrows, the caption's.
    ::SetCursor(Arrow());
    EXPECT_FALSE(Screen->AnswerSetCursor(SetCursorOver(HTCAPTION)));
    EXPECT_FALSE(Screen->AnswerSetCursor(SetCursorOver(HTBOTTOMRIGHT)));
    EXPECT_EQ(::GetCursor(), Arrow());
}

TEST(ScreenCursor, IdleWindowsAnswerSetCursorThemselves) {
    ::SetCursor(Arrow());
    EXPECT_FALSE(Screen->AnswerSetCursor(SetCursorOver(HTCLIENT)));
    EXPECT_EQ(::GetCursor(), Arrow());
}

}  // namespace
}  // namespace b64pdf::gui
