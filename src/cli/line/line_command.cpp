/*
 * Checks a parsed command line for a run on one or several printers and starts it. CheckLineUsage
 * refuses options that do not go together, builds the printer list and tests it against the
 * settings, and reports the first problem as text. RunLineCommand takes a finished list, packs
 * everything into one request and hands it to the dry run or the real run.
 */
#include "cli/line/line_command.h"

#include <ostream>

#include <CLI/CLI.hpp>

#include "cli/command_line_text.h"
#include "cli/exit_codes.h"
#include "cli/job_host_setup.h"
#include "cli/line/dry_run.h"
#include "cli/line/line_run.h"
#include "line/printer_spec.h"
#include "line/station.h"

namespace zelt::cli {
namespace {

// CLI11 lists the subcommands that were parsed; the first one counts, and null means that none was
// given.
const CLI::App* ChosenCommand(const CLI::App& app) {
  const auto chosen = app.get_subcommands();
  return chosen.empty() ? nullptr : chosen.front();
}

// CLI11 throws when a command does not define the option. That counts as not given, so any command
// can be asked about any option.
bool OptionGiven(const CLI::App& command, const std::string& name) {
  try {
    return command.get_option(name)->count() > 0;
  } catch (const CLI::OptionNotFound&) {
    return false;
  }
}

}  // namespace

// Lists the commands that need no printer; a new command counts as using one until its name is
// added here.
bool CommandUsesPrinter(const std::string& name) {
  return name != "ports" && name != "crc" && name != "crc-test" && name != "fonts" && name != "dashboard";
}

LineUsage CheckLineUsage(const CLI::App& app, const GlobalOptions& options, const LineOptions& line,
                         const CliSystem& system) {
  const CLI::App* command = ChosenCommand(app);
  if (command == nullptr) return {{}, "no command"};
  if (!line.printersFile.empty() && !line.ports.empty()) {
    return {{}, "--printers and --port both name printers: use one of them"};
  }
  if (!options.device.empty() && (line.ports.size() > 1 || !line.printersFile.empty())) {
    return {{},
            "--device names the device of one printer; name several with --printers FILE "
            "(LABEL ENTRY DEVICE a line)"};
  }
  if (options.dryRun && OptionGiven(*command, "--repeat")) {
    return {{}, "--dry-run plans one pass: leave out --repeat"};
  }
  if (OptionGiven(*command, "--repeat")) {
    return {{}, "--repeat serves one printer; for printer after printer on several ports use --station"};
  }

  // Loaded only after the option checks, so a wrong combination is reported without reading the
  // settings.
  const Settings settings = SettingsForRun(options, system);
  LineUsage usage;
  try {
    if (!line.printersFile.empty()) {
      usage.printers = ReadPrintersFile(line.printersFile);
    } else {
      // Without --port the list is USB alone. With --device the checks above let through one port
      // at most, so the device belongs to the first printer.
      usage.printers = PrintersFromPorts(line.ports.empty() ? std::vector<std::string>{"USB"} : line.ports);
      if (!options.device.empty()) usage.printers.front().device = options.device;
    }
    // Before any port opens: the same printer twice would fail as "in use" half-way.
    CheckPrintersDistinct(usage.printers, settings);
  } catch (const PrinterListError& error) {
    return {{}, error.what()};
  }
  if (line.station) {
    usage.problem =
        UnusableStationDevice(usage.printers, settings, system.listPorts ? system.listPorts : ListPorts);
  }
  return usage;
}

// Does not check the printers itself, so CheckLineUsage has to have accepted them before.
int RunLineCommand(const CLI::App& app, const CommandAction& action, const GlobalOptions& options,
                   const LineOptions& line, std::vector<PrinterSpec> printers, int argc,
                   const char* const* argv, const CliSystem& system) {
  const CLI::App* command = ChosenCommand(app);
  if (command == nullptr) return kExitUsage;
  // Every printer's time-outs are the run's: the options replace the file's values.
  Settings settings = SettingsForRun(options, system);

  const std::string commandLine = CommandLineText(argc, argv);
  // Filled by position, so the order must follow the members of LineRunRequest. The flag near the
  // end asks for standard input, which only `send` without its LINE argument needs.
  const LineRunRequest request{action,
                               options,
                               line,
                               std::move(printers),
                               std::move(settings),
                               commandLine,
                               command->get_name() == "send" && !OptionGiven(*command, "LINE"),
                               command->get_name()};
  return options.dryRun ? RunDryRun(request, system) : RunLine(request, system);
}

}  // namespace zelt::cli
