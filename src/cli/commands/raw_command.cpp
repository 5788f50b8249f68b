#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/commands/command_set.h"
#include "cli/commands/file_job.h"
#include "transfer/font_jobs.h"

namespace zelt::cli {

void AddRawCommand(CommandSet& commands) {
  auto file = std::make_shared<std::string>();
  CLI::App* raw = commands.Add("raw", "\"Download Binary File\": FILE unchanged", [file](CommandEnv& env) {
    return RunFileJob(env, "raw", *file, [&env] { return DownloadRawFile(env.host); });
  });
  raw->add_option("FILE", *file, "The file to send")->required();
}

}  // namespace zelt::cli
