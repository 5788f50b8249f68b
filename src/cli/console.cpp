/*
 * Asks isatty whether the standard streams are attached to a terminal.
 */
#include "cli/console.h"

#include <unistd.h>

namespace zelt::cli {

bool StandardStreamsAreTerminal() { return isatty(STDIN_FILENO) && isatty(STDERR_FILENO); }

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

}  // namespace zelt::cli
