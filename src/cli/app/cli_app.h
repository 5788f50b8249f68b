#pragma once

#include "cli/cli_system.h"

namespace zelt::cli {

// Parses the command line, runs the command and returns the exit status:
// 0 done, 1 the job failed, 2 wrong usage.
int RunCli(int argc, const char* const* argv, const CliSystem& system);

}  // namespace zelt::cli
