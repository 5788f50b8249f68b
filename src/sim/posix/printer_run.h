#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "sim/fault_schedule.h"
#include "sim/fault_spec.h"
#include "sim/line_pacer.h"
#include "sim/posix/printer_input.h"
#include "sim/posix/stop_signals.h"
#include "sim/sim_options.h"
#include "sim/simulated_printer.h"

namespace zelt::sim {

// One printer with its fault: reads what comes, decodes it, keeps it with --record,
// and misbehaves when its fault says so.
class PrinterRun {
 public:
  PrinterRun(const SimOptions& options, PrinterInput& input, StopSignals& stop, const std::string& tag,
             std::optional<Fault> fault);
  ~PrinterRun();
  PrinterRun(const PrinterRun&) = delete;
  PrinterRun& operator=(const PrinterRun&) = delete;

  // Until stopped or the jobs asked for are reported; the exit status.
  int Run();

 private:
  void Tell(const std::string& text) const;
  bool Reading() const;
  bool ReadOnce();
  bool Took(std::size_t count);
  bool OpenRecord();
  bool TakeWhatWaits();
  bool FollowFault();
  bool Strike(const Fault& fault, bool strike);

  const SimOptions& options_;
  PrinterInput& input_;
  StopSignals& stop_;
  std::string tag_;
  SimulatedPrinter printer_;
  FaultSchedule faults_;
  std::vector<std::uint8_t> buffer_;
  LinePacer slowPacer_;
  std::string recordPath_;
  std::FILE* record_ = nullptr;
};

}  // namespace zelt::sim
