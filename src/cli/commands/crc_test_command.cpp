#include <ostream>

#include <CLI/CLI.hpp>

#include "command_set.h"
#include "crc_ccitt.h"
#include "exit_codes.h"

namespace zelt::cli {

void AddCrcTestCommand(CommandSet& commands) {
  commands.Add("crc-test", "Prints the CCITT checksum of the CRC test packet (1275)", [](CommandEnv& env) {
    env.console.out << CrcTestChecksumText() << std::endl;
    return kExitDone;
  });
}

}  // namespace zelt::cli
