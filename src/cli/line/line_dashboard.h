#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/line/line_run.h"
#include "dashboard/dashboard_server.h"
#include "line/bench_model.h"
#include "line/line_board.h"

namespace zelt::cli {

// --dashboard on a run of printers: the model fed by the board, the server showing it.
class LineDashboard {
 public:
  // Serves `request`'s printers and prints where (and the token a reachable dashboard
  // made for itself) to `err`. Throws std::runtime_error when the address cannot serve.
  LineDashboard(const LineRunRequest& request, LineBoard& board, std::ostream& err);

  // The job's file was read: the header shows its name, size and SHA-256.
  void FileRead(const std::string& path, const std::vector<std::uint8_t>& bytes);
  // The run is over: the browsers are told and the server stops.
  void Stop() { server_->Stop(); }

 private:
  BenchModel model_;
  std::unique_ptr<dashboard::DashboardServer> server_;
  bool fileShown_ = false;
};

}  // namespace zelt::cli
