#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands/command_set.h"
#include "cli/exit_codes.h"
#include "cli/line_input.h"
#include "jobs/printer_jobs.h"

namespace zelt::cli {

void AddSendCommand(CommandSet& commands) {
  auto lines = std::make_shared<std::vector<std::string>>();
  CLI::App* send =
      commands.Add("send", "Sends each line followed by CR LF, one write per line", [lines](CommandEnv& env) {
        // A copy: with several printers each worker runs this action with its own input.
        std::vector<std::string> toSend = *lines;
        env.host.ArmInterrupts();
        if (toSend.empty()) {
          if (env.console.interactive) {
            env.host.Inform("Type the lines to send; end with Ctrl-D.");
          }
          // Ctrl-C cuts the read short (it is not restarted): what came so far is not sent.
          toSend = ReadLines(env.console.in);
          if (env.interrupt.requested && env.interrupt.requested()) {
            env.host.Tell("Interrupted; nothing was sent");
            return kExitFailed;
          }
        }
        return RunSendJob(env.host, toSend);
      });
  send->add_option("LINE", *lines,
                   "The lines to send (an empty argument sends CR LF alone); without any, "
                   "the lines of standard input. Put -- before a line that begins with -");
}

}  // namespace zelt::cli
