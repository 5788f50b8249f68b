#include <charconv>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands/command_jobs.h"
#include "cli/commands/command_set.h"
#include "cli/commands/file_job.h"
#include "cli/exit_codes.h"
#include "transfer/firmware_jobs.h"
#include "transfer/job_body_settings.h"

namespace zelt::cli {
namespace {

struct FirmwareArgs {
  std::string file;
  int chunkSize = kDefaultFirmwareChunkSize;  // what the window's size box holds
  bool repeat = false;
};

std::string Passes(int count) { return std::to_string(count) + (count == 1 ? " pass" : " passes"); }

// "Continue": pass after pass until the port no longer opens or Ctrl-C. Each pass that
// went out whole prints its status line on standard output.
int RunRepeatedly(CommandEnv& env, const std::string& file) {
  PrepareFileJob(env, "firmware", file);
  int passesDone = 0;
  int passesPrinted = 0;
  int currentPass = 0;
  const auto printCompletedPasses = [&] {
    for (; passesPrinted < passesDone; ++passesPrinted) env.host.PrintStatusLine();
  };
  const auto onPass = [&](int pass) {
    printCompletedPasses();
    currentPass = pass;
    env.host.SetProgressJob("firmware", pass);
    env.host.Inform("Pass " + std::to_string(pass));
  };

  const std::optional<JobResult> result = RunInterruptibly(
      env, [&] { return DownloadFirmwareRepeatedly(env.host, onPass, &passesDone); },
      [&] {
        printCompletedPasses();
        const std::string when =
            passesDone == currentPass
                ? "Interrupted after pass " + std::to_string(currentPass)
                : "Interrupted during pass " + std::to_string(currentPass) + " (cut short)";
        return when + ": " + Passes(passesDone) + " completed; the port is closed";
      });
  if (!result) return passesDone > 0 ? kExitDone : kExitFailed;
  printCompletedPasses();
  if (*result == JobResult::Done) {
    env.host.Tell(Passes(passesDone) + " completed; the port no longer opens");
  }
  return ExitCodeFor(*result);
}

}  // namespace

int RunFirmwareJob(CommandEnv& env, const std::string& file, int chunkSize) {
  return RunFileJob(env, "firmware", file,
                    [&env, chunkSize] { return DownloadFirmware(env.host, chunkSize); });
}

void AddFirmwareCommand(CommandSet& commands) {
  auto args = std::make_shared<FirmwareArgs>();
  CLI::App* firmware = commands.Add(
      "firmware",
      "\"Download Firmware\": the image with its header, CRC-16 and trailer; prints "
      "\"N Bytes  CRC=XXXX\" when done",
      [args](CommandEnv& env) {
        if (args->repeat) return RunRepeatedly(env, args->file);
        return RunFirmwareJob(env, args->file, args->chunkSize);
      },
      {}, [args] { return std::vector<std::string>{args->file}; });
  firmware->add_option("FILE", args->file, "The firmware image")->required();
  CLI::Option* chunkSize =
      firmware->add_option("--chunk-size", args->chunkSize, "Bytes per port write, 1 to 2048 (default 512)")
          ->type_name("N")
          ->check(CLI::Validator(
              [](const std::string& text) {
                int size = 0;
                const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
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
  repeat->excludes(chunkSize);
}

}  // namespace zelt::cli
