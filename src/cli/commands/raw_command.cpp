#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands/command_jobs.h"
#include "cli/commands/command_set.h"
#include "cli/commands/file_job.h"
#include "transfer/font_jobs.h"

namespace zelt::cli {

int RunRawJob(CommandEnv& env, const std::string& file) {
  return RunFileJob(env, "raw", file, [&env] { return DownloadRawFile(env.host); });
}

void AddRawCommand(CommandSet& commands) {
  auto file = std::make_shared<std::string>();
  CLI::App* raw = commands.Add(
      "raw", "\"Download Binary File\": FILE unchanged",
      [file](CommandEnv& env) { return RunRawJob(env, *file); }, {},
      [file] { return std::vector<std::string>{*file}; });
  raw->add_option("FILE", *file, "The file to send")->required();
}

}  // namespace zelt::cli
