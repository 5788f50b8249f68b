#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands/command_set.h"
#include "cli/dashboard/dashboard_access.h"
#include "cli/dashboard/dashboard_server.h"
#include "cli/dashboard/station_url.h"
#include "cli/exit_codes.h"

namespace zelt::cli {
namespace {

struct DashboardArgs {
  std::vector<std::string> urls;
  std::string listen = "127.0.0.1:0";
  std::string token;
};

// Each check has passed when the action runs.
int ServeStations(CommandEnv& env, const DashboardArgs& args) {
  StationsSetup setup;
  setup.server.address = ParseDashboardAddress(args.listen).address.value();
  setup.server.token = DashboardToken(setup.server.address, args.token);
  for (const std::string& url : args.urls) setup.stations.push_back(ParseStationUrl(url).station.value());
  std::ostream& err = env.console.err;
  std::vector<std::string> names;
  for (const StationUrl& station : setup.stations) names.push_back(station.Name());
  const DashboardAddress address = setup.server.address;
  const std::string token = setup.server.token;

  DashboardServer server(std::move(setup));
  const std::string url = "http://" + UrlHost(address.host) + ":" + std::to_string(server.Port()) + "/";
  err << "Dashboard of " << names.size() << (names.size() == 1 ? " bench" : " benches") << ": " << url
      << std::endl;
  for (const std::string& name : names) err << "  " << name << std::endl;
  if (!token.empty() && args.token.empty()) {
    err << "Dashboard token: " << token << " (open " << url << "?token=" << token << ")" << std::endl;
  }
  err << "Ctrl-C ends it." << std::endl;
  if (env.interrupt.arm) env.interrupt.arm();
  while (!(env.interrupt.requested && env.interrupt.requested())) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  server.Stop();
  return kExitDone;
}

CLI::Validator UsableAs(std::string (*problem)(const std::string&)) {
  return CLI::Validator([problem](const std::string& text) { return problem(text); }, "");
}

std::string StationUrlProblem(const std::string& text) { return ParseStationUrl(text).problem; }
std::string ListenProblem(const std::string& text) { return ParseDashboardAddress(text).problem; }

}  // namespace

void AddDashboardCommand(CommandSet& commands) {
  auto args = std::make_shared<DashboardArgs>();
  CLI::App* dashboard =
      commands.Add("dashboard",
                   "Several benches on one screen: serves a page with the dashboard of each URL side by side "
                   "(each bench's live tiles, and which bench is not answering), until Ctrl-C",
                   [args](CommandEnv& env) { return ServeStations(env, *args); });
  dashboard
      ->add_option(
          "URL", args->urls,
          "A bench's dashboard as it printed it: http://HOST:PORT/, with ?token=T when it asks for one")
      ->required()
      ->check(UsableAs(StationUrlProblem));
  dashboard
      ->add_option("--listen", args->listen,
                   "Where this screen is served, [HOST:]PORT (default 127.0.0.1:0: this machine only, a free "
                   "port); off loopback it asks for a token")
      ->type_name("[HOST:]PORT")
      ->check(UsableAs(ListenProblem));
  dashboard
      ->add_option("--token", args->token,
                   "The token this screen asks for off loopback (as Authorization: Bearer, or ?token= once); "
                   "without it one is made and printed")
      ->type_name("TOKEN")
      ->check(UsableAs(TokenProblem));
}

}  // namespace zelt::cli
