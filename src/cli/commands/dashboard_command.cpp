/*
 * Registers the dashboard subcommand and serves one page for several benches until Ctrl-C. The
 * options are checked while the command line is parsed, and those checks keep nothing but the
 * problem text, so ServeStations parses the values and reads the files again. It gathers address,
 * token, hosts and stations into one setup, moves that into the server, prints where to open the
 * page, then waits for the interrupt and stops the server.
 */
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands/command_set.h"
#include "cli/exit_codes.h"
#include "dashboard/benches_file.h"
#include "dashboard/dashboard_access.h"
#include "dashboard/dashboard_server.h"
#include "dashboard/dashboard_urls.h"
#include "dashboard/station_url.h"
#include "dashboard/token_source.h"

namespace zelt::cli {
namespace {

// Filled by CLI11 during parsing; a field keeps its default when its option is left out. An empty
// benchesFile means that no file was named.
struct DashboardArgs {
  std::vector<std::string> urls;
  std::string benchesFile;
  std::string listen = "127.0.0.1:0";
  std::string token;
  std::string tokenFile;
  std::vector<std::string> hosts;
};

// Each check has passed when the action runs.
int ServeStations(CommandEnv& env, const DashboardArgs& args) {
  std::ostream& err = env.console.err;
  dashboard::StationsSetup setup;
  // value() relies on the --listen check having accepted the text. The default does not pass
  // through that check, so it has to stay an address ParseDashboardAddress accepts.
  setup.server.address = dashboard::ParseDashboardAddress(args.listen).address.value();
  const dashboard::TokenRead given =
      dashboard::ReadToken({args.token, args.tokenFile, dashboard::TokenFromEnvironment()});
  // The token file is read a second time here and may have changed since its check, so the problem
  // is tested again.
  if (!given.problem.empty()) {
    err << "The screen's token: " << given.problem << std::endl;
    return kExitUsage;
  }
  setup.server.token = dashboard::DashboardToken(setup.server.address, given.token);
  setup.server.hosts = args.hosts;
  std::vector<std::string> benchUrls = args.urls;
  if (!args.benchesFile.empty()) {
    const dashboard::BenchesFileRead benches = dashboard::ReadBenchesFile(args.benchesFile);
    if (!benches.problem.empty()) {
      err << "--benches: " << benches.problem << std::endl;
      return kExitUsage;
    }
    // URLs from the command line come first, then the file's. Nothing removes duplicates, so a
    // bench named in both places is served and counted twice.
    benchUrls.insert(benchUrls.end(), benches.urls.begin(), benches.urls.end());
  }
  // Tested after both sources are joined, since either one alone is enough; that is why neither is
  // marked as required for CLI11.
  if (benchUrls.empty()) {
    err << "No bench given: name a URL or --benches FILE" << std::endl;
    return kExitUsage;
  }
  for (const std::string& url : benchUrls)
    setup.stations.push_back(dashboard::ParseStationUrl(url).station.value());
  // Names, address and token are copied out before setup is moved into the server, because setup
  // can't be relied on to hold them afterwards.
  std::vector<std::string> names;
  names.reserve(setup.stations.size());
  for (const dashboard::StationUrl& station : setup.stations) names.push_back(station.Name());
  const dashboard::DashboardAddress address = setup.server.address;
  const std::string token = setup.server.token;

  dashboard::DashboardServer server(std::move(setup));
  // With port 0, as in the default, the real port is not known until the server exists, so it is
  // asked for rather than taken from the address.
  const std::vector<std::string> urls = dashboard::DashboardUrlsHere(address, server.Port());
  // One station gives "Dashboard of 1 bench"; two URLs and three from the file give "Dashboard of
  // 5 benches".
  dashboard::PrintDashboardUrls(
      err, "Dashboard of " + std::to_string(names.size()) + (names.size() == 1 ? " bench" : " benches"),
      urls);
  const std::string& url = urls.front();
  for (const std::string& name : names) err << "  " << name << std::endl;
  // Reached with a token the user did not supply, who has no other way to learn it. A token that
  // was given is not echoed.
  if (!token.empty() && given.token.empty()) {
    err << "Dashboard token: " << token << " (open " << url << "?token=" << token << ")" << std::endl;
  }
  err << "Ctrl-C ends it." << std::endl;
  if (env.interrupt.arm) env.interrupt.arm();
  // A request is noticed after at most one sleep, about 200 ms. With an empty requested function
  // the condition stays true, so the loop goes on until the process is ended from outside.
  while (!(env.interrupt.requested && env.interrupt.requested())) {
    env.clock.Sleep(std::chrono::milliseconds(200));
  }
  server.Stop();
  return kExitDone;
}

// CLI11 takes an empty string from a validator as accepted and other text as the error to show,
// which is just what the problem functions return. The empty description adds nothing to the help
// text.
CLI::Validator UsableAs(std::string (*problem)(const std::string&)) {
  return CLI::Validator([problem](const std::string& text) { return problem(text); }, "");
}

std::string StationUrlProblem(const std::string& text) { return dashboard::ParseStationUrl(text).problem; }
std::string ListenProblem(const std::string& text) { return dashboard::ParseDashboardAddress(text).problem; }
std::string TokenFileProblem(const std::string& path) { return dashboard::ReadTokenFile(path).problem; }
std::string BenchesFileProblem(const std::string& path) { return dashboard::ReadBenchesFile(path).problem; }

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
          "A bench's dashboard as it printed it: http://HOST:PORT/, with ?token=T when it asks for one "
          "(other users can read a command line: put a token in --benches FILE)")
      ->check(UsableAs(StationUrlProblem));
  dashboard
      ->add_option("--benches", args->benchesFile,
                   "Read more benches' URLs from FILE, one a line (# starts a comment), each with its "
                   "?token=T when it asks for one")
      ->type_name("FILE")
      ->check(UsableAs(BenchesFileProblem));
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
      ->check(UsableAs(dashboard::TokenProblem));
  // excludes looks the other option up by name, so --token has to be added before this one. The
  // environment variable is no option and falls outside the exclusion; ReadToken gets all three
  // sources.
  dashboard
      ->add_option("--token-file", args->tokenFile,
                   "Read this screen's token from the first line of FILE (or set ZELT_DASHBOARD_TOKEN)")
      ->type_name("FILE")
      ->check(UsableAs(TokenFileProblem))
      ->excludes("--token");
  dashboard
      ->add_option("--host", args->hosts,
                   "A further name (or address) this screen answers to, as a browser's Host header gives "
                   "it (repeat for more); requests naming any other host are refused")
      ->type_name("NAME")
      ->check(UsableAs(dashboard::HostNameProblem));
}

}  // namespace zelt::cli
