#include "cli/line/line_dashboard.h"

#include <filesystem>
#include <span>
#include <stdexcept>

#include "dashboard/dashboard_urls.h"
#include "dashboard/token_source.h"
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
    : model_(ModelSetup(request), board.RunClock()) {
  // The option's check has parsed it already.
  const dashboard::DashboardAddress address =
      dashboard::ParseDashboardAddress(request.line.dashboard).address.value();
  const dashboard::TokenRead given = dashboard::ReadToken(
      {request.line.dashboardToken, request.line.dashboardTokenFile, dashboard::TokenFromEnvironment()});
  if (!given.problem.empty()) throw std::runtime_error("The dashboard's token: " + given.problem);
  const std::string token = dashboard::DashboardToken(address, given.token);
  server_ = std::make_unique<dashboard::DashboardServer>(
      model_, dashboard::DashboardServerSetup{address, token, request.line.dashboardHosts});
  board.AddEvents(&model_);
  const std::vector<std::string> urls = dashboard::DashboardUrlsHere(address, server_->Port());
  dashboard::PrintDashboardUrls(err, "Dashboard", urls);
  const std::string& url = urls.front();
  if (!token.empty() && given.token.empty()) {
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
