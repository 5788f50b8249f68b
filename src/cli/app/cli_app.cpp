/*
 * Turns the arguments into one command run and an exit status. RunCli builds the parser, parses,
 * and then checks in a fixed order: the network address, the use of several printers, the
 * command's own check and the trace target. Only after these does the action run, through
 * RunLineCommand for several printers or a dry run, otherwise through RunCommand. The parser
 * writes into GlobalOptions and LineOptions by reference, so both must outlive the parse. Wrong
 * usage ends in kExitUsage, while an exception from the later steps becomes one message and
 * kExitFailed.
 */
#include "cli/app/cli_app.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/app/help_formatter.h"
#include "cli/cli_job_host.h"
#include "cli/command_line_text.h"
#include "cli/commands/command_set.h"
#include "cli/exit_codes.h"
#include "cli/global_options.h"
#include "cli/job_host_setup.h"
#include "cli/line/line_command.h"
#include "cli/line/line_options.h"
#include "cli/traced_run.h"
#include "line/line_log.h"
#include "line/printer_spec.h"
#include "net/tcp_device.h"
#include "port/port_entries.h"
#include "trace/byte_trace.h"
#include "trace/trace_targets.h"
#include "util/decimal_seconds.h"
#include "util/file_path.h"
#include "util/json_line.h"
#include "util/utf8_text.h"

namespace zelt::cli {
namespace {

constexpr const char* kDescription =
    "Sends commands, firmware and fonts to a ZELT label printer over USB, the parallel "
    "port, a serial port or the network.";

// A finite number of seconds up to a day; anything else (nan, 1e308) is wrong usage,
// named without repeating what may be a very long argument.
std::string CtsTimeoutProblem(const std::string& text) {
  // An empty text is how a CLI11 validator accepts a value; any other text becomes the parse
  // error.
  if (ParseDecimalSeconds(text, kMaxCtsTimeoutSeconds)) return {};
  return "must be a number of seconds from 0 to " + std::to_string(static_cast<int>(kMaxCtsTimeoutSeconds));
}

void AddGlobalOptions(CLI::App& app, GlobalOptions& options, LineOptions& line) {
  // Without allow_extra_args(false) a list option also takes the words that follow it, so a file
  // name after "--port USB" would be checked as a second port entry.
  app.add_option("--port", line.ports,
                 "The port list entry: USB, LPT1 or COM1 to COM8, any case (default USB); "
                 "more than once for several printers at once")
      ->type_name("ENTRY")
      ->allow_extra_args(false)
      ->check(CLI::Validator(
          [](std::string& entry) {
            return PortCodeForEntry(entry) ? std::string()
                                           : "unknown port entry '" + entry + "' (USB, LPT1, COM1 ... COM8)";
          },
          ""));
  app.add_option("--device", options.device,
                 "Open PATH in place of the entry's own device for this run; the entry "
                 "(--port, default USB) keeps its line settings and clear-to-send wait, "
                 "so --port COM1 --device /dev/ttyUSB0 is a serial port. "
                 "tcp://HOST[:PORT] is a network printer (port 9100 by default)")
      ->type_name("PATH");
  app.add_flag("-q,--quiet", options.quiet, "Print no informational messages (errors still)");
  app.add_option("--progress", options.progress,
                 "How file downloads show their progress on standard error: bar (on a "
                 "terminal only), json (one object a line: job, sent, total, rate) or none "
                 "(default bar)")
      ->type_name("MODE")
      ->check(CLI::IsMember({"bar", "json", "none"}));
  app.add_option("--cts-timeout", options.ctsTimeoutSeconds,
                 "Without a terminal: seconds to keep waiting for the printer's clear-to-send "
                 "after the first time-out before giving up (default 30)")
      ->type_name("SECONDS")
      ->check(CLI::Validator(CtsTimeoutProblem, ""));
  AddNetworkOptions(app, options.network);
  CLI::Option* trace =
      app.add_option("--trace", options.trace,
                     "Write what the link does to FILE: every open, close, clear-to-send change and "
                     "write with the time and the bytes (hex and text); with several printers a "
                     "folder, one LABEL.trace a printer")
          ->type_name("FILE|DIR");
  // needs(trace) makes --trace-full on its own a parse error, and HelpFormatter adds "; only with
  // --trace" to this description.
  app.add_flag("--trace-full", options.traceFull,
               "Every byte of every write in the trace (otherwise the first and last 64 of a long one)")
      ->needs(trace);
  app.add_flag("--dry-run", options.dryRun,
               "Check everything a run checks before a port opens, then print the plan (per printer "
               "and step: bytes, time at the line's speed, CRC); opens and writes nothing. Exit 0 "
               "when the run could start");
}

// The name settings use for the entry ("COM1"), however it was written.
std::string EntryName(PortCode code) {
  // Goes through the table by code, so a code without an entry gives an empty name.
  for (const PortEntry& entry : PortEntries()) {
    if (entry.code == code) return entry.name;
  }
  return {};
}

int UsageError(std::ostream& err, const std::string& text) {
  err << text << std::endl << "Run with --help for more information." << std::endl;
  return kExitUsage;
}

// The trace file each printer of a line gets in the trace folder.
std::vector<std::string> TraceFiles(const std::string& folder, const std::vector<PrinterSpec>& printers) {
  // One path for each printer, in the printers' order. RunCli works them out before the run so
  // that the trace check sees the very files that would be written.
  std::vector<std::string> files;
  files.reserve(printers.size());
  for (const PrinterSpec& printer : printers) {
    files.push_back(PathText(FilePath(folder) / LabelFileName(printer.label, ".trace")));
  }
  return files;
}

// The first word left over when no command matched: a misspelt or missing command.
std::string UnknownCommand(const CLI::App& app) {
  // With a command matched, the parse failed for some other reason and no word is to blame.
  if (!app.get_subcommands().empty()) return {};
  for (const std::string& word : app.remaining()) {
    // Words with a leading dash are passed over: "--bogus sned" gives "sned", while "--bogus"
    // alone gives nothing and leaves the message to CLI11.
    if (!word.empty() && word.front() != '-') return word;
  }
  return {};
}

// Runs the command for a single printer. The settings, host and environment live on this stack
// frame, so the action must not keep references to them after it returns.
int RunCommand(const CommandAction& action, const GlobalOptions& options, const std::string& commandLine,
               const CliSystem& system) {
  const PortCode port = PortCodeForEntry(options.portEntry).value_or(kPortUsb);
  Settings settings = SettingsForRun(options, system);
  // The key is the table's spelling, not the one typed: "com1" becomes a code and then "COM1".
  // This changes only this run's copy of the settings.
  if (!options.device.empty()) settings.runDevices[EntryName(port)] = options.device;

  std::shared_ptr<trace::ByteTrace> trace;
  if (!options.trace.empty()) {
    trace = std::make_shared<trace::ByteTrace>(options.trace, system.clock, system.clock.Now(),
                                               options.traceFull);
    trace->Note("run: " + commandLine);
  }
  // The factory holds settings by reference and so sees the device set above; settings is declared
  // before host and therefore outlives it. The trace is shared by copy, and stays null without
  // --trace.
  CliJobHost host = MakeJobHost(
      options, [&system, &settings, trace] { return Traced(system.makeOsPort(settings), trace); },
      system.console, system.clock, system.countdownTick);
  host.SetProgressMode(ProgressModeFor(options, system.console));
  // With JSON progress the messages become objects too, so plain lines do not land between the
  // progress objects.
  host.SetJsonMessages(ProgressModeFor(options, system.console) == ProgressMode::Json);
  host.SetInterruptWatch(system.interrupt);
  CommandEnv env{options, settings, system.console, host, system.interrupt, system.clock};
  return RunTraced(trace, host, system.console.err, [&] { return action(env); });
}

}  // namespace

int RunCli(int argc, const char* const* argv, const CliSystem& system) {
  std::ostream& err = system.console.err;
  CLI::App app(kDescription, "zelt-dl");
  app.set_version_flag("--version", "zelt-dl " ZELT_VERSION);
  // Exactly one command is required; without it the parse throws, which is what lets the code
  // below take the front of the chosen commands.
  app.require_subcommand(1);
  // Before the commands are added: each takes its formatter from the app.
  app.formatter(std::make_shared<HelpFormatter>());
  app.get_formatter()->label("SUBCOMMAND", "COMMAND");
  app.footer("Exit status: 0 done, 1 the job failed, 2 wrong usage.");
  app.fallthrough();  // global options may also follow the command
  // On Windows CLI11 would take "/dev/ttyUSB0" or "/tmp/image.bin" for a "/d" style
  // option; zelt-dl reads its arguments alike everywhere.
  app.allow_windows_style_options(false);

  GlobalOptions options;
  LineOptions line;
  AddGlobalOptions(app, options, line);
  AddLineOptions(app, line);
  CommandSet commands(app);
  AddAllCommands(commands);
  // Given a filter, get_subcommands goes through the commands that exist; without one it returns
  // those the parse has matched, which are none yet.
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) command->group("Commands");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Comes before the test for a missing command, because neither case has a chosen command:
    // "sned" is reported as unknown, and only an empty command line as no command given.
    if (const std::string unknown = UnknownCommand(app); !unknown.empty()) {
      err << "Unknown command '" << unknown << "'" << std::endl
          << "Run with --help for more information." << std::endl;
      return kExitUsage;
    }
    // A required option missing inside a chosen command is a RequiredError as well, but there the
    // list of commands is not empty, so CLI11's own message is shown.
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && app.get_subcommands().empty() &&
        app.remaining().empty()) {
      err << "No command given" << std::endl << "Run with --help for more information." << std::endl;
      return kExitUsage;
    }
    // --help and --version also arrive as parse errors, with status 0, and app.exit prints their
    // text to standard output. CLI11's other status numbers are all turned into kExitUsage, to
    // keep to the three that the footer promises.
    const int status = app.exit(error, system.console.out, err);
    return status == 0 ? kExitDone : kExitUsage;
  }

  const CommandAction* action = commands.Chosen();
  if (action == nullptr) return kExitUsage;  // require_subcommand(1) rules this out
  // The address is parsed here only to refuse a bad one before the settings are read; the text
  // itself goes on unchanged in options.device.
  if (IsTcpDevice(options.device)) {
    if (const TcpAddressParse parsed = ParseTcpDevice(options.device); !parsed.address) {
      err << "--device: " << parsed.problem << std::endl
          << "Run with --help for more information." << std::endl;
      return kExitUsage;
    }
  }
  // A run with one printer reads portEntry, so it takes the first --port; with none given,
  // portEntry keeps its initial value.
  if (!line.ports.empty()) options.portEntry = line.ports.front();
  try {
    // A dry run takes this path even with one printer. A command that uses no printer stays off
    // it, whatever ports were given.
    const bool onALine =
        (line.Active() || options.dryRun) && CommandUsesPrinter(app.get_subcommands().front()->get_name());
    // Wrong usage of the command line comes first, before a recipe is read.
    LineUsage lineUsage;
    if (onALine) {
      lineUsage = CheckLineUsage(app, options, line, system);
      if (!lineUsage.problem.empty()) return UsageError(err, lineUsage.problem);
    }
    const Settings settings = SettingsForRun(options, system);
    // A command may have no check. Where it has one, any status but kExitDone ends the run with
    // that status, before a trace or port is opened.
    if (const CommandCheck* check = commands.ChosenCheck()) {
      // Armed first, so that Ctrl-C can be noticed while the check works. The test is needed
      // because calling an empty std::function throws.
      if (system.interrupt.arm) system.interrupt.arm();
      if (const int status = (*check)(settings, system.interrupt, err); status != kExitDone) return status;
    }
    if (!options.trace.empty()) {
      // Gathers the files the run reads, for the trace check to compare with its target before
      // RunCommand creates the trace.
      std::vector<std::string> inputs = commands.ChosenInputs();
      inputs.push_back(line.printersFile);
      inputs.push_back(settings.sourcePath);
      // Several printers trace into a folder, one printer into a file.
      const std::string problem =
          line.Active() ? trace::TraceFolderProblem(options.trace,
                                                    TraceFiles(options.trace, lineUsage.printers), inputs)
                        : trace::TraceFileProblem(options.trace, inputs);
      if (!problem.empty()) return UsageError(err, problem);
    }
    if (onALine) {
      // The printers are moved only here, after TraceFiles has read their labels.
      return RunLineCommand(app, *action, options, line, std::move(lineUsage.printers), argc, argv, system);
    }
    return RunCommand(*action, options, CommandLineText(argc, argv), system);
  } catch (const std::exception& error) {
    // A serial port that refuses its settings, an unusable settings file, ...
    if (options.progress == "json") {
      err << JsonLine(JsonObject{{"message", ValidUtf8(error.what())}}) << std::endl;
    } else {
      err << error.what() << std::endl;
    }
    return kExitFailed;
  }
}

}  // namespace zelt::cli
