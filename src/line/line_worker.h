#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "jobs/job_run_host.h"
#include "line/line_board.h"
#include "port/os_port.h"
#include "port/settings.h"
#include "util/clock.h"

namespace zelt {

// The files of a run, each read once and handed to every printer's job read-only.
// A file that cannot be read fails every job with the same message.
class SharedFiles {
 public:
  // The file read once (at most `limit` bytes, LoadWholeFile's rules) and kept for every
  // later worker; a failure is kept too, so each worker reports the same reason.
  std::shared_ptr<const std::vector<std::uint8_t>> Get(const std::string& path, std::int64_t limit,
                                                       const std::function<bool()>& stopRequested);

  // Told of each file the first time it is read whole (the dashboard shows the job's file).
  void SetReadObserver(std::function<void(const std::string&, const std::vector<std::uint8_t>&)> observer) {
    readObserver_ = std::move(observer);
  }

 private:
  std::mutex mutex_;
  std::function<void(const std::string&, const std::vector<std::uint8_t>&)> readObserver_;
  std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> files_;
  std::map<std::string, std::string> failures_;
};

// A line's job: what each printer runs with a host of its own. Returns the exit status
// (kExitDone when it went through). The command line makes one from its command, a
// recipe from its steps; a window would make one from its buttons.
using PrinterJob = std::function<int(JobRunHost& host)>;

// One printer's job as a front end sets it up: a host of the front end's kind, and what
// the front end does when the job ends (its trace, its buffered lines).
class PrinterSession {
 public:
  virtual ~PrinterSession() = default;
  virtual JobRunHost& Host() = 0;
  // The job threw: `what` says why (a serial port that refuses its settings, ...).
  virtual void JobThrew(const std::string& what) = 0;
  // The job ended with `result` (`status` its exit status); the board hears of it next.
  virtual void JobEnded(PrinterState result, int status) = 0;
};

using OsPortFactory = std::function<std::unique_ptr<OsPort>()>;
// The session of printer `index`, whose link opens through `openPort` (the line counts
// what that port takes). Throws std::exception when it cannot be set up: the printer's
// job fails with its text.
using PrinterSessions = std::function<std::unique_ptr<PrinterSession>(
    std::size_t index, const PrinterSpec& spec, OsPortFactory openPort)>;

// What every printer's worker shares; read-only once the workers run (the board and
// the files guard themselves).
struct LineJob {
  PrinterJob run;
  PrinterSessions sessions;
  const Settings& settings;  // the run's; each printer's device goes into its own copy
  LineBoard& board;          // its clock is the run's: the station looks and waits by it
  SharedFiles& files;
  std::function<std::unique_ptr<OsPort>(const Settings&)> makeOsPort;
  std::function<bool()> stopRequested;  // Ctrl-C or another printer's failure
};

// Runs the job once on printer `index`, with a host and a link of its own, and returns
// how it ended (Done, Failed or Stopped). Never throws.
PrinterState RunPrinterJob(const LineJob& job, std::size_t index);

// One worker a printer, all at once; `redraw` runs at most five times a second while
// they run. Once a stop is asked for no further worker starts, so Ctrl-C ends a bench of
// any size at once; with `failFast` a printer that fails asks for that stop.
void RunAllPrinters(const LineJob& job, bool failFast, const std::function<void()>& redraw);

}  // namespace zelt
