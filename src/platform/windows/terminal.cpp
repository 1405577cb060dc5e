/*
 * GetConsoleMode succeeds only on a console, so a redirected standard error gives false.
 */
#include "platform/terminal.h"

#include <windows.h>

namespace b64pdf {

bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace b64pdf
