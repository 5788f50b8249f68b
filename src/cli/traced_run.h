#pragma once

#include <functional>
#include <iosfwd>
#include <memory>

#include "cli/cli_job_host.h"
#include "port/os_port.h"
#include "trace/byte_trace.h"

namespace zelt::cli {

// `port` with its link traced, or `port` itself without a trace.
std::unique_ptr<OsPort> Traced(std::unique_ptr<OsPort> port, const std::shared_ptr<trace::ByteTrace>& trace);

// Runs a job whose link and messages go to `trace` (none: just runs it) and ends the
// trace with how the job ended, an exception's text included. A trace that lost
// lines is a failure of the run, said on `err`. Returns the job's exit status.
int RunTraced(const std::shared_ptr<trace::ByteTrace>& trace, CliJobHost& host, std::ostream& err,
              const std::function<int()>& job);

// Points the host's messages, steps and printed status lines at `trace`.
void ObserveForTrace(CliJobHost& host, const std::shared_ptr<trace::ByteTrace>& trace);

// "done", "failed (exit 1)": how a trace ends for an exit status.
std::string TraceOutcome(int status);

}  // namespace zelt::cli
