// Whether the program talks to a person at a terminal.
#pragma once

namespace b64pdf {

// Whether standard error is a terminal (a console on Windows).
bool StandardErrorIsTerminal();

}  // namespace b64pdf
