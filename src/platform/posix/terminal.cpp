/*
 * Tells whether standard error is a terminal, by its descriptor.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace b64pdf {

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace b64pdf
