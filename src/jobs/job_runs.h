#pragma once

#include <functional>
#include <optional>
#include <string>

#include "jobs/job_run_host.h"
#include "transfer/job_result.h"

namespace zelt {

// Runs one download of `file`: the host answers the job's file choice with it, a stop
// request ends the job with the port closed, and a download that went out whole prints
// the status line it left (then waits out the countdown it asked for). `jobName` is the
// job's name on the progress lines. Returns the exit status.
int RunFileJob(JobRunHost& host, const std::string& jobName, const std::string& file,
               const std::function<JobResult()>& job);

// Points the host at `file` and lets a stop request reach the job as Interrupted.
void PrepareFileJob(JobRunHost& host, const std::string& jobName, const std::string& file);

// Runs a prepared file job. On a stop request the progress goes, `interruptedText` says
// what went out (it may print first) and the result is nullopt; the port is closed by then.
std::optional<JobResult> RunInterruptibly(JobRunHost& host, const std::function<JobResult()>& job,
                                          const std::function<std::string()>& interruptedText);

// Runs a job without a file (init, send, ...) with a stop request reaching it as
// Interrupted: "Interrupted" with the port closed, exit 1. Returns the exit status.
int RunDirectJob(JobRunHost& host, const std::function<JobResult()>& job);

}  // namespace zelt
