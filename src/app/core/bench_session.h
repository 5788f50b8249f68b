#pragma once

#include <functional>
#include <memory>

#include "app/core/bench_run.h"
#include "line/line_board.h"
#include "line/line_worker.h"
#include "util/clock.h"

namespace zelt::app {

// The window's host for each printer of a line: a line job host that nobody answers
// ("Retry again?" is answered until clear-to-send has stayed off for the settings'
// time), its progress, status lines, messages and steps on the printer's row.
PrinterSessions WindowPrinterSessions(LineBoard& board, std::function<bool()> stopRequested,
                                      std::shared_ptr<Clock> clock);

// The system's own ports, clock and printer hosts.
BenchSystem SystemBench(const Settings& settings);

}  // namespace zelt::app
