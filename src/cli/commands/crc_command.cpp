/*
 * Registers crc, which loads the whole file, computes its CRC and writes it to the console's
 * output without using the host.
 */
#include <memory>
#include <ostream>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/commands/command_set.h"
#include "cli/exit_codes.h"
#include "transfer/file_loading.h"
#include "transfer/firmware_jobs.h"

namespace zelt::cli {

void AddCrcCommand(CommandSet& commands) {
  // Shared with the action, so the string outlives this function: CLI11 writes into it during
  // parsing, after the return.
  auto file = std::make_shared<std::string>();
  CLI::App* crc = commands.Add(
      "crc", "Prints the CRC-16 register the firmware jobs would append to FILE (as in CRC=374B)",
      [file](CommandEnv& env) {
        env.console.out << CrcText(FirmwareCrc(LoadWholeFile(*file))) << std::endl;
        return kExitDone;
      });
  crc->add_option("FILE", *file, "The firmware image")->required();
}

}  // namespace zelt::cli
