/*
 * Gathers the exit codes of jobs and adds the one for usage errors.
 */
#pragma once

#include "jobs/job_exit.h"

namespace zelt::cli {

using zelt::ExitCodeFor;
using zelt::kExitDone;
using zelt::kExitFailed;
inline constexpr int kExitUsage = 2;

}  // namespace zelt::cli
