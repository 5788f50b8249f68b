#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "sim/body_saver.h"
#include "sim/line_pacer.h"
#include "sim/sim_options.h"
#include "sim/stream_decoder.h"

namespace zelt::sim {

// One printer of the simulator, whatever its bytes come through: decodes them at the
// line's pace, times each job, keeps its body when asked and prints its report.
class SimulatedPrinter {
 public:
  using Clock = std::chrono::steady_clock;

  // `tag` names the link when there are several ("" for one): reports carry it and
  // bodies are kept apart under it.
  SimulatedPrinter(const SimOptions& options, std::string tag);
  SimulatedPrinter(const SimulatedPrinter&) = delete;
  SimulatedPrinter& operator=(const SimulatedPrinter&) = delete;

  // How many bytes one read may take at the line's speed.
  std::size_t SliceSize() const { return pacer_.SliceSize(); }
  // How long to wait for bytes before a silence ends the job that is arriving;
  // -1 (for ever) between jobs.
  int WaitMilliseconds() const;
  // Bytes that were just read: decoded, then paced like the line would.
  void Take(std::span<const std::uint8_t> bytes);
  // The printer's own pause is over: the sender's silence, and the line's idle time,
  // count from now.
  void PauseOver();
  // A silence, a stop or the end: the job that is arriving is reported with what came.
  void EndOfInput();
  // --jobs reached: every job asked for was reported.
  bool EnoughJobs() const;

 private:
  void Report(const JobReport& report);

  const SimOptions& options_;
  std::string tag_;
  std::unique_ptr<BodySaver> saver_;  // with --save
  StreamDecoder decoder_;
  LinePacer pacer_;
  // A job's time runs from the read that brought its first byte to its report.
  // A job that a silence ends was over when its last byte had been read.
  Clock::time_point jobStart_ = Clock::now();
  Clock::time_point lastRead_ = jobStart_;
  Clock::time_point lastByte_ = jobStart_;
  bool silence_ = false;
  std::uint64_t printed_ = 0;
};

}  // namespace zelt::sim
