#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands/command_jobs.h"
#include "cli/commands/command_set.h"
#include "cli/commands/file_job.h"
#include "transfer/firmware_jobs.h"

namespace zelt::cli {

int RunDlFirmwareJob(CommandEnv& env, const std::string& file) {
  return RunFileJob(env, "dl-firmware", file, [&env] { return DownloadDlFirmware(env.host); });
}

void AddDlFirmwareCommand(CommandSet& commands) {
  auto file = std::make_shared<std::string>();
  CLI::App* dl = commands.Add(
      "dl-firmware",
      "\"Download DL Firmware\": a DL-mode image of at most 128 KiB, then the printer's "
      "five-second countdown",
      [file](CommandEnv& env) { return RunDlFirmwareJob(env, *file); }, {},
      [file] { return std::vector<std::string>{*file}; });
  dl->add_option("FILE", *file, "The DL-mode firmware image")->required();
}

}  // namespace zelt::cli
