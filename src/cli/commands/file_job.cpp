/*
 * Runs printer jobs so that Ctrl-C ends them with a message and an exit status. WatchInterrupts
 * has to come before the job, so that the host can throw Interrupted out of it; RunInterruptibly
 * turns that into nullopt, which RunDirectJob and RunFileJob report as kExitFailed. RunFileJob
 * also sets the file choice beforehand and handles the status line and countdown afterwards.
 */
#include "cli/commands/file_job.h"

#include <ostream>

#include "cli/exit_codes.h"
#include "cli/interrupt.h"
#include "transfer/font_jobs.h"
#include "transfer/status_text.h"

namespace zelt::cli {

void PrepareFileJob(CommandEnv& env, const std::string& jobName, const std::string& file) {
  env.host.SetFileArgument(file);
  env.host.SetProgressJob(jobName);
  // A fresh run has no status line yet; an empty file's download starts from nothing sent.
  if (StatusText().empty()) StatusText() = "0 Bytes";
  WatchInterrupts(env);
}

// With either function empty nothing is armed or watched, and Ctrl-C does not arrive as
// Interrupted.
void WatchInterrupts(CommandEnv& env) {
  if (env.interrupt.arm && env.interrupt.requested) {
    env.interrupt.arm();
    env.host.WatchInterrupts(env.interrupt.requested);
  }
}

int RunDirectJob(CommandEnv& env, const std::function<JobResult()>& job) {
  WatchInterrupts(env);
  const std::optional<JobResult> result =
      RunInterruptibly(env, job, [] { return "Interrupted; the port is closed"; });
  return result ? ExitCodeFor(*result) : kExitFailed;
}

std::optional<JobResult> RunInterruptibly(CommandEnv& env, const std::function<JobResult()>& job,
                                          const std::function<std::string()>& interruptedText) {
  // Other exceptions pass through to the caller.
  try {
    return job();
  } catch (const Interrupted&) {
    env.host.HideProgress();
    env.host.Tell(interruptedText());
    return std::nullopt;
  }
}

int RunFileJob(CommandEnv& env, const std::string& jobName, const std::string& file,
               const std::function<JobResult()>& job) {
  PrepareFileJob(env, jobName, file);
  const std::optional<JobResult> result = RunInterruptibly(
      env, job, [] { return "Interrupted: the download stopped part-way; the port is closed"; });
  if (!result) return kExitFailed;
  // Stops here so that no status line is printed for a download that did not finish.
  if (*result != JobResult::Done) return ExitCodeFor(*result);

  env.host.PrintStatusLine();
  if (env.host.CountdownStarted()) {
    try {
      env.host.RunCountdown();
    } catch (const Interrupted&) {
      // The download itself went out whole; only the wait was cut short.
      env.host.Tell("Countdown interrupted");
    }
  }
  return kExitDone;
}

// An empty result means the slot is accepted, as CLI11 validators expect.
std::string SlotProblem(const std::string& text) {
  return ParseSlot(text) ? std::string() : "the slot must be TA to TZ (or A to Z), not '" + text + "'";
}

}  // namespace zelt::cli
