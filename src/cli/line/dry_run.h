#pragma once

#include "cli/cli_system.h"
#include "cli/line/line_run.h"

namespace zelt::cli {

// --dry-run: for every printer of the request, where its entry leads and what can be
// told of that device without opening it (there, writable by this user, a terminal
// where the line's settings are set, a network address that parses), then the command's
// jobs run against a link that opens nothing, so the plan (per step: bytes, time at the
// line's speed, CRC) is what a real run would send. Prints the plan on standard output;
// 0 when a real run could start, 1 when not.
int RunDryRun(const LineRunRequest& request, const CliSystem& system);

}  // namespace zelt::cli
