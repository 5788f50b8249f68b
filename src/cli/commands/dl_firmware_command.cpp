/*
 * Registers dl-firmware, which runs RunDlFirmwareJob on one required file and names that file as
 * its input. The empty braces stand for the check, which this command does without.
 */
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands/command_set.h"
#include "jobs/printer_jobs.h"

namespace zelt::cli {

void AddDlFirmwareCommand(CommandSet& commands) {
  // Both lambdas share this string and read it after parsing has filled it.
  auto file = std::make_shared<std::string>();
  CLI::App* dl = commands.Add(
      "dl-firmware",
      "\"Download DL Firmware\": a DL-mode image of at most 128 KiB, then the printer's "
      "five-second countdown",
      [file](CommandEnv& env) { return RunDlFirmwareJob(env.host, *file); }, {},
      [file] { return std::vector<std::string>{*file}; });
  dl->add_option("FILE", *file, "The DL-mode firmware image")->required();
}

}  // namespace zelt::cli
