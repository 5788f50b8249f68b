#include "cli/line/line_dashboard.h"

#include <filesystem>
#include <span>

#include "util/file_path.h"
#include "util/sha256.h"

namespace zelt::cli {
namespace {

BenchModel::Setup ModelSetup(const LineRunRequest& request) {
  BenchModel::Setup setup;
  setup.printers = request.printers;
  setup.station = request.line.station;
  setup.command = request.command;
  setup.logDir = request.line.logDir;
  return setup;
}

}  // namespace

LineDashboard::LineDashboard(const LineRunRequest& request, LineBoard& board, std::ostream& err)
    : model_(ModelSetup(request)) {
  // The option's check has parsed it already.
  const DashboardAddress address = ParseDashboardAddress(request.line.dashboard).address.value();
  const std::string token = DashboardToken(address, request.line.dashboardToken);
  server_ = std::make_unique<DashboardServer>(model_, DashboardServerSetup{address, token});
  board.AddEvents(&model_);
  const std::string url = "http://" + UrlHost(address.host) + ":" + std::to_string(server_->Port()) + "/";
  err << "Dashboard: " << url << std::endl;
  if (!token.empty() && request.line.dashboardToken.empty()) {
    err << "Dashboard token: " << token << " (open " << url << "?token=" << token << ")" << std::endl;
  }
}

void LineDashboard::FileRead(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The first file a job reads is the one it sends; a recipe's later files are its steps'.
  if (fileShown_) return;
  fileShown_ = true;
  model_.SetJobFile(PathText(FilePath(path).filename()), static_cast<std::int64_t>(bytes.size()),
                    Sha256Hex(std::span<const std::uint8_t>(bytes)));
}

}  // namespace zelt::cli
