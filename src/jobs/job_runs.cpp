/*
 * Runs a job's function on a host and turns its JobResult, or an Interrupted exception, into an
 * exit status. File and direct jobs alike clear the host's job CRC and arm interrupts before the
 * job starts, then go through RunInterruptibly, which turns a stop request into a message and
 * nullopt. Other exceptions pass on to the caller.
 */
#include "jobs/job_runs.h"

#include "jobs/job_exit.h"
#include "util/interruption.h"

namespace zelt {

void PrepareFileJob(JobRunHost& host, const std::string& jobName, const std::string& file) {
  host.SetFileArgument(file);
  host.SetProgressJob(jobName, 0);
  // A fresh run has no status line yet; an empty file's download starts from nothing sent.
  if (host.StatusText().empty()) host.StatusText() = "0 Bytes";
  host.SetJobCrc(std::nullopt);
  host.ArmInterrupts();
}

int RunDirectJob(JobRunHost& host, const std::function<JobResult()>& job) {
  host.SetJobCrc(std::nullopt);
  host.ArmInterrupts();
  const std::optional<JobResult> result =
      RunInterruptibly(host, job, [] { return "Interrupted; the port is closed"; });
  return result ? ExitCodeFor(*result) : kExitFailed;
}

std::optional<JobResult> RunInterruptibly(JobRunHost& host, const std::function<JobResult()>& job,
                                          const std::function<std::string()>& interruptedText) {
  try {
    return job();
  } catch (const Interrupted&) {
    // The progress goes first because interruptedText may print lines itself, as the one from
    // RunFirmwareRepeatedly does.
    host.HideProgress();
    host.Tell(interruptedText());
    return std::nullopt;
  }
}

int RunFileJob(JobRunHost& host, const std::string& jobName, const std::string& file,
               const std::function<JobResult()>& job) {
  PrepareFileJob(host, jobName, file);
  const std::optional<JobResult> result = RunInterruptibly(
      host, job, [] { return "Interrupted: the download stopped part-way; the port is closed"; });
  if (!result) return kExitFailed;
  if (*result != JobResult::Done) return ExitCodeFor(*result);

  // Reached only with a Done result, so a failed or interrupted download prints no status line and
  // starts no countdown here.
  host.PrintStatusLine();
  if (host.CountdownStarted()) {
    try {
      host.RunCountdown();
    } catch (const Interrupted&) {
      // The download itself went out whole; only the wait was cut short.
      host.Tell("Countdown interrupted");
    }
  }
  return kExitDone;
}

}  // namespace zelt
