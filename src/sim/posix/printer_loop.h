#pragma once

#include "sim/sim_options.h"

namespace zelt::sim {

// Runs the virtual printer until it is stopped or has reported the jobs asked for.
// Reports go to standard output, one line each; messages to standard error.
// Returns the exit status.
int RunPrinter(const SimOptions& options);

}  // namespace zelt::sim
