/*
 * Registers crc-test, which writes the text CrcTestChecksumText returns to the console's output
 * and ends with kExitDone, taking no arguments.
 */
#include <ostream>

#include <CLI/CLI.hpp>

#include "cli/commands/command_set.h"
#include "cli/exit_codes.h"
#include "transfer/checksums/crc_ccitt.h"

namespace zelt::cli {

void AddCrcTestCommand(CommandSet& commands) {
  commands.Add("crc-test", "Prints the CCITT checksum of the CRC test packet (1275)", [](CommandEnv& env) {
    env.console.out << CrcTestChecksumText() << std::endl;
    return kExitDone;
  });
}

}  // namespace zelt::cli
