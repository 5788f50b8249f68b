/*
 * Reads the command line into SimOptions, checks what the option parser cannot check alone, and
 * hands the options to RunPrinter, whose result is the exit status. The checks run in a fixed
 * order: parsing first, then the listening address, then the faults, which are judged by the links
 * and the address already stored, then the seed. The CRC-16 routine must pass its self-test before
 * the printer starts. Wrong usage ends with 2, a failed self-test or an exception that gets out
 * with 1.
 */
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "sim/checksum_check.h"
#include "sim/fault_spec.h"
#include "sim/posix/printer_loop.h"
#include "sim/sim_options.h"

namespace {

// Digits only: an unsigned option would otherwise take "-1" as a huge number.
CLI::Validator WholeNumber(const std::string& problem) {
  // CLI11 takes an empty string from a validator as success and anything else as the message to
  // show. An empty argument is refused too.
  return CLI::Validator(
      [problem](const std::string& text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos ? std::string()
                                                                                          : problem;
      },
      "");
}

// Checks every --fault against the printers asked for; empty when they all fit.
std::string TakeFaults(const std::vector<std::string>& texts, zelt::sim::SimOptions& options) {
  const bool network = options.listen.has_value();
  std::set<std::string> links;
  for (const std::string& text : texts) {
    zelt::sim::ParsedFault parsed = zelt::sim::ParseFault(text);
    if (!parsed.problem.empty()) return "'" + text + "': " + parsed.problem;
    const std::string& link = parsed.choice.link;
    // With --listen there are no link paths, so a fault that names a link is refused there.
    if (!link.empty() &&
        std::find(options.linkPaths.begin(), options.linkPaths.end(), link) == options.linkPaths.end()) {
      return "'" + text + "': " + link + " is none of the --link paths";
    }
    // A fault without LINK= is filed under the empty name. One general fault and one for a named
    // link can therefore stand side by side, while two general ones, or two for the same link, are
    // refused.
    if (!links.insert(link).second) {
      return "'" + text + "': " + (link.empty() ? std::string("every printer") : link) +
             " already has a fault; one each";
    }
    // A random choice holds no fault yet, so there is nothing to check; DrawFault itself picks
    // only kinds that fit the printer.
    if (parsed.choice.fault) {
      if (const std::string misfit = zelt::sim::FaultMisfits(*parsed.choice.fault, network);
          !misfit.empty()) {
        return "'" + text + "': " + misfit;
      }
    }
    options.faults.push_back(std::move(parsed.choice));
  }
  return {};
}

int RunSimulator(int argc, char** argv) {
  zelt::sim::SimOptions options;
  CLI::App app{
      "zelt-printer-sim: a virtual printer on a pseudo-terminal or a TCP port that decodes "
      "and verifies every job it receives, one report line per job",
      "zelt-printer-sim"};
  app.set_version_flag("--version", "zelt-printer-sim " ZELT_VERSION);
  // Without allow_extra_args(false) a vector option would also swallow the arguments that follow
  // its value; this way each --link takes one path.
  auto* link = app.add_option("--link", options.linkPaths,
                              "Path of the link to the printer's device; more than once for several "
                              "printers, each report then starting with its link")
                   ->option_text("PATH")
                   ->allow_extra_args(false);
  std::string listen;
  auto* listenOption =
      app.add_option("--listen", listen,
                     "Be a network printer: take raw jobs on this TCP address (loopback when "
                     "only a port is given; port 0 picks a free one, told on standard error)")
          ->option_text("HOST:PORT")
          ->check(CLI::Validator(
              [](std::string& text) { return zelt::ParseListenAddress(text, "127.0.0.1").problem; }, ""));
  // The two exclude each other, so a run is either serial or network and never both.
  link->excludes(listenOption);
  app.add_option("--baud", options.baud,
                 "Read at the speed of a serial line (10 bits a byte); each report then tells how long "
                 "the line stood idle waiting for the sender (JSON: line_idle)")
      ->option_text("N")
      ->check(CLI::Range(1L, 100000000L));
  app.add_option("--save", options.saveFolder, "Keep each received body as a file in this folder")
      ->option_text("DIR");
  app.add_option("--record", options.recordPath,
                 "Keep every byte received in this file, as it came (several links: FILE-<link's name>)")
      ->option_text("FILE");
  app.add_flag("--json", options.json, "One JSON object per report line");
  app.add_option("--idle-ms", options.idleMs, "A silence this long ends a job")
      ->option_text("N (default 500)")
      ->check(CLI::Range(1, 3600000));
  app.add_option("--jobs", options.jobs, "Exit after this many jobs")
      ->option_text("N")
      ->check(WholeNumber("must be a whole number of jobs, 0 or more"));
  std::vector<std::string> faults;
  app.add_option("--fault", faults,
                 "Misbehave on purpose: [LINK=]KIND[@OFFSET][:ARG], once the printer has received "
                 "OFFSET bytes (default 0), for ARG (\"2s\", \"500ms\"; without it, for good). "
                 "KIND: cts-off, stop-reading, vanish (comes back after ARG), slow:FRACTION (of --baud, "
                 "or of 115200 baud), and on a network printer refuse, never-read, reset@OFFSET, "
                 "no-close; random draws one from --fault-seed. LINK= limits it to one --link")
      ->option_text("SPEC")
      ->allow_extra_args(false);
  auto* seedOption = app.add_option("--fault-seed", options.faultSeed,
                                    "Seed of --fault random: the same seed draws the same faults "
                                    "(default: one from the clock, told on standard error)")
                         ->option_text("N")
                         ->check(WholeNumber("must be a whole number, 0 or more"));
  app.footer(
      "Each job is reported on standard output as one line (one JSON object with --json). "
      "SIGINT or SIGTERM removes the link and exits 0; exit 1 when the link or the listening "
      "socket cannot be made, "
      "2 on wrong usage.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Help and version exit 0; wrong usage exits 2, as zelt-dl does.
    return app.exit(error) == 0 ? 0 : 2;
  }

  // Neither option is required on its own in the parser, so a run that names no printer is caught
  // here.
  if (options.linkPaths.empty() && listen.empty()) {
    std::fprintf(stderr, "zelt-printer-sim: give --link PATH or --listen HOST:PORT\n");
    return 2;
  }
  // The validator above only looked at the problem; the same text with the same default host is
  // parsed again for the address.
  if (!listen.empty()) options.listen = zelt::ParseListenAddress(listen, "127.0.0.1").address;
  if (const std::string problem = TakeFaults(faults, options); !problem.empty()) {
    std::fprintf(stderr, "zelt-printer-sim: --fault: %s\n", problem.c_str());
    return 2;
  }
  // Tests whether the option was given, not its value, so --fault-seed 0 is kept as a seed.
  if (seedOption->count() == 0) {
    options.faultSeed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // The seed matters only to random faults, so it is told once, and only when at least one was
    // asked for; giving it back with --fault-seed draws the same faults.
    for (const auto& choice : options.faults) {
      if (!choice.fault) {
        std::fprintf(stderr, "zelt-printer-sim: random faults from --fault-seed %llu\n",
                     static_cast<unsigned long long>(options.faultSeed));
        break;
      }
    }
  }

  // A wrong CRC routine would make the printer's checks of a job worthless, so the program stops
  // before RunPrinter is called.
  if (!zelt::sim::SharedCrcPassesReferenceValues()) {
    std::fprintf(stderr, "zelt-printer-sim: the CRC-16 routine fails its reference values\n");
    return 1;
  }
  return zelt::sim::RunPrinter(options);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return RunSimulator(argc, argv);
  } catch (const std::exception& error) {
    // RunPrinter reports its own failures; this is what is left (out of memory, ...).
    std::fprintf(stderr, "zelt-printer-sim: %s\n", error.what());
    return 1;
  }
}
