#pragma once

#include "transfer/job_result.h"

namespace zelt::cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

inline int ExitCodeFor(JobResult result) { return result == JobResult::Done ? kExitDone : kExitFailed; }

}  // namespace zelt::cli
