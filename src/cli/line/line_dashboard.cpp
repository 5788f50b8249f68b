/*
 * Turns a run's dashboard options into a serving BenchDashboard: the bench details come from the
 * request, the token is settled from its three possible sources, the dashboard is built on the
 * caller's board, and its addresses go to `err` before the caller takes ownership.
 */
#include "cli/line/line_dashboard.h"

#include <memory>
#include <stdexcept>

#include "dashboard/dashboard_urls.h"
#include "dashboard/token_source.h"

namespace zelt::cli {

std::unique_ptr<BenchDashboard> StartLineDashboard(const LineRunRequest& request, LineBoard& board,
                                                   std::ostream& err) {
  BenchDashboardSetup setup;
  setup.bench.printers = request.printers;
  setup.bench.station = request.line.station;
  setup.bench.command = request.command;
  setup.bench.logDir = request.line.logDir;
  // The option's check has parsed it already.
  setup.address = dashboard::ParseDashboardAddress(request.line.dashboard).address.value();
  const dashboard::TokenRead given = dashboard::ReadToken(
      {request.line.dashboardToken, request.line.dashboardTokenFile, dashboard::TokenFromEnvironment()});
  // Thrown before the dashboard is built; RunLine prints the text and returns kExitFailed.
  if (!given.problem.empty()) throw std::runtime_error("The dashboard's token: " + given.problem);
  setup.givenToken = given.token;
  setup.hosts = request.line.dashboardHosts;
  auto dashboard = std::make_unique<BenchDashboard>(setup, board);
  dashboard::PrintDashboardUrls(err, "Dashboard", dashboard->Urls());
  // A token the operator gave is not echoed. front() needs Urls() to hold at least one address.
  if (dashboard->TokenMade()) {
    const std::string& token = dashboard->Token();
    err << "Dashboard token: " << token << " (open " << dashboard->Urls().front() << "?token=" << token << ")"
        << std::endl;
  }
  return dashboard;
}

}  // namespace zelt::cli
