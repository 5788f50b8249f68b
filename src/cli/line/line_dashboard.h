#pragma once

#include <ostream>

#include "cli/line/line_run.h"
#include "line/bench_dashboard.h"
#include "line/line_board.h"

namespace zelt::cli {

// --dashboard on a run of printers: the bench's dashboard, its address and token read
// from the options. Prints where it serves (and the token a reachable dashboard made for
// itself) to `err`. Throws std::runtime_error when the address cannot serve or the token
// given cannot be read.
std::unique_ptr<BenchDashboard> StartLineDashboard(const LineRunRequest& request, LineBoard& board,
                                                   std::ostream& err);

}  // namespace zelt::cli
