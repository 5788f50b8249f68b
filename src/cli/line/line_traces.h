#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "trace/byte_trace.h"
#include "util/clock.h"

namespace zelt::cli {

// --trace DIR on a run of several printers: LABEL.trace for each printer, started when
// its first job starts and kept for every later pass of a station.
class LineTraces {
 public:
  // Makes the folder; throws std::runtime_error saying why it cannot be used, before
  // any printer's job starts.
  // `commandLine` heads every trace.
  LineTraces(std::string folder, std::string commandLine, Clock& clock, bool full);

  // The printer's trace; throws std::runtime_error when its file cannot be written.
  std::shared_ptr<trace::ByteTrace> For(const std::string& label);

  // Why a trace lost lines, one entry per file; read once the workers have ended.
  std::vector<std::string> Failures() const;

 private:
  std::string folder_;
  std::string commandLine_;
  Clock& clock_;
  Clock::TimePoint start_;
  bool full_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<trace::ByteTrace>> traces_;
};

}  // namespace zelt::cli
