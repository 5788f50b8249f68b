#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands/command_set.h"
#include "cli/exit_codes.h"
#include "cli/line_input.h"
#include "transfer/direct_commands.h"

namespace zelt::cli {

void AddSendCommand(CommandSet& commands) {
  auto lines = std::make_shared<std::vector<std::string>>();
  CLI::App* send =
      commands.Add("send", "Sends each line followed by CR LF, one write per line", [lines](CommandEnv& env) {
        // A copy: with several printers each worker runs this action with its own input.
        std::vector<std::string> toSend = *lines;
        if (toSend.empty()) {
          if (env.console.interactive) {
            env.host.Inform("Type the lines to send; end with Ctrl-D.");
          }
          toSend = ReadLines(env.console.in);
        }
        return ExitCodeFor(SendLines(env.host, toSend));
      });
  send->add_option("LINE", *lines,
                   "The lines to send (an empty argument sends CR LF alone); without any, "
                   "the lines of standard input. Put -- before a line that begins with -");
}

}  // namespace zelt::cli
