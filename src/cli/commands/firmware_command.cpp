/*
 * Registers the firmware subcommand, which sends an image once in chunks of the chosen size, or
 * over and over with --repeat. Parsing checks the arguments, then the action picks the job by the
 * repeat flag. The file is named as an input either way.
 */
#include <charconv>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands/command_set.h"
#include "jobs/printer_jobs.h"
#include "transfer/job_body_settings.h"

namespace zelt::cli {
namespace {

struct FirmwareArgs {
  std::string file;
  int chunkSize = kDefaultFirmwareChunkSize;  // what the window's size box holds
  bool repeat = false;
};

}  // namespace

void AddFirmwareCommand(CommandSet& commands) {
  auto args = std::make_shared<FirmwareArgs>();
  CLI::App* firmware = commands.Add(
      "firmware",
      "\"Download Firmware\": the image with its header, CRC-16 and trailer; prints "
      "\"N Bytes  CRC=XXXX\" when done",
      [args](CommandEnv& env) {
        // The repeated job takes no chunk size, hence the exclusion between the two options below.
        if (args->repeat) return RunFirmwareRepeatedly(env.host, args->file);
        return RunFirmwareJob(env.host, args->file, args->chunkSize);
      },
      {}, [args] { return std::vector<std::string>{args->file}; });
  firmware->add_option("FILE", args->file, "The firmware image")->required();
  // The check sees the text as typed; without the option, the default stays in args unchecked.
  CLI::Option* chunkSize =
      firmware->add_option("--chunk-size", args->chunkSize, "Bytes per port write, 1 to 2048 (default 512)")
          ->type_name("N")
          ->check(CLI::Validator(
              [](const std::string& text) {
                int size = 0;
                const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
                // The number must use up the whole text: "512" passes, while "512x" stops early,
                // and empty text or a value too big for int sets error.
                const bool whole = error == std::errc() && end == text.data() + text.size();
                return whole && size >= 1 && size <= kMaxChunkSize
                           ? std::string()
                           : "the chunk size must be 1 to " + std::to_string(kMaxChunkSize) + " bytes";
              },
              ""));
  CLI::Option* repeat =
      firmware->add_flag("--repeat", args->repeat,
                         "\"Continue\": download again and again, 3 s apart, until the port no longer opens "
                         "or Ctrl-C; one status line per pass");
  // CLI11 applies the exclusion both ways, so the order on the command line does not matter.
  repeat->excludes(chunkSize);
}

}  // namespace zelt::cli
