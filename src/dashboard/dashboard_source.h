#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zelt::dashboard {

// One event for the browsers: `type` empty for a --progress json line, "tile" for a
// printer's tile after it.
struct DashboardEvent {
  std::uint64_t sequence = 0;
  std::string type;
  std::string data;  // one line of JSON
};
struct DashboardEventsAfter {
  std::vector<DashboardEvent> events;
  bool complete = true;  // false: some were dropped already, start over from the state
};

// What the dashboard's server shows: the bench as JSON, its events in order, the logs.
// Called from the server's thread while the run changes it.
class DashboardSource {
 public:
  virtual ~DashboardSource() = default;

  // The whole bench (/api/state); `sequence` (when given) gets the last event it includes.
  virtual std::string StateJson(std::uint64_t* sequence) const = 0;
  // The header alone: the job, the totals, the time (the heartbeat).
  virtual std::string BenchJson() const = 0;
  virtual DashboardEventsAfter EventsSince(std::uint64_t sequence) const = 0;
  // The log file of the printer `label` names; empty when it names none or there are no logs.
  virtual std::string LogFile(const std::string& label) const = 0;
  // Called after each new event on the run's thread: must return at once.
  virtual void SetListener(std::function<void()> listener) = 0;
  // The run is over: the page says so instead of "not answering".
  virtual void EndRun() = 0;
};

}  // namespace zelt::dashboard
