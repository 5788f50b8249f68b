/*
 * Connects a job to an optional byte trace: the port is wrapped, the host's messages and status
 * lines are forwarded, and the trace is ended with the outcome. Without a trace, the port and the
 * job's status pass through unchanged.
 */
#include "cli/traced_run.h"

#include <exception>
#include <ostream>
#include <string>
#include <utility>

#include "cli/exit_codes.h"
#include "trace/tracing_os_port.h"

namespace zelt::cli {

std::unique_ptr<OsPort> Traced(std::unique_ptr<OsPort> port, const std::shared_ptr<trace::ByteTrace>& trace) {
  if (!trace) return port;
  return std::make_unique<trace::TracingOsPort>(std::move(port), trace);
}

void ObserveForTrace(CliJobHost& host, const std::shared_ptr<trace::ByteTrace>& trace) {
  // Both lambdas hold the shared_ptr by value, so the trace lives at least as long as they do; it
  // must not be null here.
  host.SetMessageObserver([trace](const std::string& text) { trace->Message(text); });
  host.SetStatusObserver([trace](const std::string& line) { trace->Note("status: " + line); });
}

std::string TraceOutcome(int status) {
  return status == kExitDone ? "done" : "failed (exit " + std::to_string(status) + ")";
}

int RunTraced(const std::shared_ptr<trace::ByteTrace>& trace, CliJobHost& host, std::ostream& err,
              const std::function<int()>& job) {
  if (!trace) return job();
  ObserveForTrace(host, trace);
  int status = kExitFailed;
  try {
    status = job();
  } catch (const std::exception& error) {
    trace->End(std::string("failed: ") + error.what());
    throw;
  }
  // A status line that was printed is in the trace already; one left part-way is not.
  if (!host.StatusLine().empty() && !host.StatusLinePrinted()) trace->Note("status: " + host.StatusLine());
  trace->End(TraceOutcome(status));
  // Asked after End, so that trouble with the closing entry can count too; a failure turns even a
  // successful job into kExitFailed.
  if (const auto failure = trace->Failure()) {
    err << *failure << std::endl;
    return kExitFailed;
  }
  return status;
}

}  // namespace zelt::cli
