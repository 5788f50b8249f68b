#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>

#include "sim/checksum_check.h"
#include "sim/posix/printer_loop.h"
#include "sim/sim_options.h"

namespace {

int RunSimulator(int argc, char** argv) {
  zelt::sim::SimOptions options;
  CLI::App app{
      "zelt-printer-sim: a virtual printer on a pseudo-terminal or a TCP port that decodes "
      "and verifies every job it receives, one report line per job",
      "zelt-printer-sim"};
  app.set_version_flag("--version", "zelt-printer-sim " ZELT_VERSION);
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
  link->excludes(listenOption);
  app.add_option("--baud", options.baud, "Read at the speed of a serial line (10 bits a byte)")
      ->option_text("N")
      ->check(CLI::Range(1L, 100000000L));
  app.add_option("--save", options.saveFolder, "Keep each received body as a file in this folder")
      ->option_text("DIR");
  app.add_flag("--json", options.json, "One JSON object per report line");
  app.add_option("--idle-ms", options.idleMs, "A silence this long ends a job")
      ->option_text("N (default 500)")
      ->check(CLI::Range(1, 3600000));
  // Numbers only: an unsigned option would otherwise take "-1" as a huge count.
  app.add_option("--jobs", options.jobs, "Exit after this many jobs")
      ->option_text("N")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos
                       ? std::string()
                       : std::string("must be a whole number of jobs, 0 or more");
          },
          ""));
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

  if (options.linkPaths.empty() && listen.empty()) {
    std::fprintf(stderr, "zelt-printer-sim: give --link PATH or --listen HOST:PORT\n");
    return 2;
  }
  if (!listen.empty()) options.listen = zelt::ParseListenAddress(listen, "127.0.0.1").address;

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
