#pragma once

#include <functional>
#include <optional>
#include <string>

#include "cli/commands/command_set.h"
#include "transfer/job_result.h"

namespace zelt::cli {

// Runs one download of `file`: the host answers the job's file choice with it, Ctrl-C
// ends the job with the port closed, and a download that went out whole prints the
// status line it left on standard output (then waits out the countdown it asked for).
// `jobName` is the job's name on the progress lines. Returns the exit status.
int RunFileJob(CommandEnv& env, const std::string& jobName, const std::string& file,
               const std::function<JobResult()>& job);

// Points the host at `file` and lets Ctrl-C reach the job as Interrupted.
void PrepareFileJob(CommandEnv& env, const std::string& jobName, const std::string& file);

// Runs a prepared file job. On Ctrl-C the progress line goes, `interruptedText` says
// what went out (it may print first) and the result is nullopt; the port is closed by then.
std::optional<JobResult> RunInterruptibly(CommandEnv& env, const std::function<JobResult()>& job,
                                          const std::function<std::string()>& interruptedText);

// Runs a job without a file (init, send, ...) with Ctrl-C reaching it as Interrupted:
// "Interrupted" with the port closed, exit 1. Returns the exit status.
int RunDirectJob(CommandEnv& env, const std::function<JobResult()>& job);

// Lets Ctrl-C reach the job (and a wait before it) from now on.
void WatchInterrupts(CommandEnv& env);

// The slot option of the font and table commands: "TA".."TZ" or "A".."Z", any case.
std::string SlotProblem(const std::string& text);

}  // namespace zelt::cli
