#include "console.h"

#include <unistd.h>

namespace zelt::cli {

bool StandardStreamsAreTerminal() { return isatty(STDIN_FILENO) && isatty(STDERR_FILENO); }

}  // namespace zelt::cli
