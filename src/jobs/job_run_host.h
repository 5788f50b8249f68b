#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "transfer/transfer_host.h"

namespace zelt {

// A front end that runs printer jobs without a person choosing files in dialogs: the
// command line, each printer of a production line, a recipe's steps. It gets the file
// as an argument, tells what goes on in lines, and says when a job went out whole.
class JobRunHost : public TransferHost {
 public:
  // The file the next file job "chooses"; without one the choice counts as cancelled.
  virtual void SetFileArgument(std::string path) = 0;
  // The job name and pass the progress output carries ("firmware", pass 0: no repeats).
  virtual void SetProgressJob(std::string job, int pass) = 0;
  // The recipe step of the jobs from now on: `step` of `steps`, its job ("font") and
  // title ("3/6 font B"). Step 0: no recipe (any more).
  virtual void SetProgressStep(int step, int steps, const std::string& job, const std::string& title) = 0;

  // A line that only tells what is going on; a quiet front end drops it.
  virtual void Inform(const std::string& text) = 0;
  // A line that tells how a job ended; always shown.
  virtual void Tell(const std::string& text) = 0;

  // A download went out whole: its status line (StatusLine()) is the job's result.
  virtual void PrintStatusLine() = 0;
  // Whether a job asked for the countdown since the last RunCountdown.
  virtual bool CountdownStarted() const = 0;
  // The five-second countdown, waited out; throws Interrupted when asked to stop.
  virtual void RunCountdown() = 0;

  // From now on a stop request (Ctrl-C) ends the job with Interrupted, also while the
  // link waits for the printer. Until then a front end may stop the whole program.
  virtual void ArmInterrupts() = 0;
  // Whether a stop was asked for (false when the front end has no such request).
  virtual bool InterruptRequested() const = 0;

  // Where LoadFile gets a file's bytes (path, limit); empty: read the file at every job.
  using FileSource =
      std::function<std::shared_ptr<const std::vector<std::uint8_t>>(const std::string&, std::int64_t)>;
  virtual void SetFileSource(FileSource source) = 0;

  // Bytes the ports of this host's jobs took so far: a job that failed without adding
  // to it sent nothing.
  virtual std::int64_t BytesWritten() const = 0;
};

}  // namespace zelt
