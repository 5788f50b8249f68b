#pragma once

#include "transfer/job_result.h"

namespace zelt {

// How a run of a job ended, as a program's exit status: the job runs return it so a
// command can exit with it unchanged.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;

inline int ExitCodeFor(JobResult result) { return result == JobResult::Done ? kExitDone : kExitFailed; }

}  // namespace zelt
