#pragma once

namespace zelt::sim {

// SIGINT, SIGTERM and SIGHUP become readable bytes on a pipe, so the reading loop can
// wait for them with poll() next to the line. SIGPIPE is ignored.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  int Fd() const;
  bool Raised() const;
};

}  // namespace zelt::sim
