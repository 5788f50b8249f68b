#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/global_options.h"
#include "cli/interrupt.h"
#include "jobs/job_run_host.h"
#include "port/settings.h"
#include "util/clock.h"

namespace CLI {
class App;
}

namespace zelt::cli {

// What a command may use once the whole command line has been parsed.
struct CommandEnv {
  const GlobalOptions& options;
  const Settings& settings;
  Console console;
  JobRunHost& host;  // the command line's own, or a line's printer's
  const InterruptWatch& interrupt;
  Clock& clock;  // what a command waits on: the system's, or the dry run's plan
};

// Runs a parsed command; returns the exit status.
using CommandAction = std::function<int(CommandEnv&)>;
// Runs once after parsing, before any printer's job: the exit status to end the run
// with (having told why on `err`), with no port opened; kExitDone lets the run go on.
// `interrupt` is armed by then, so Ctrl-C during a slow check ends it as Interrupted.
using CommandCheck =
    std::function<int(const Settings& settings, const InterruptWatch& interrupt, std::ostream& err)>;
// The files a command reads (once its check has run: a recipe's steps' files too), which
// a trace must never replace.
using CommandInputs = std::function<std::vector<std::string>()>;

// The commands of zelt-dl. Each command adds its subcommand (with its own arguments)
// here and says what it does; arguments live in the action's captures.
class CommandSet {
 public:
  explicit CommandSet(CLI::App& app) : app_(app) {}

  CLI::App* Add(const std::string& name, const std::string& description, CommandAction action,
                CommandCheck check = {}, CommandInputs inputs = {});

  // The action of the subcommand the command line chose; null when none.
  const CommandAction* Chosen() const;
  // Its check; null when none was chosen or it has none.
  const CommandCheck* ChosenCheck() const;
  // The files it reads; empty when none was chosen or it reads none.
  std::vector<std::string> ChosenInputs() const;

 private:
  struct Entry {
    CLI::App* subcommand;
    CommandAction action;
    CommandCheck check;
    CommandInputs inputs;
  };
  CLI::App& app_;
  std::vector<Entry> entries_;
};

// One function per command, each in its own file; AddAllCommands calls them in the
// order `zelt-dl --help` lists them.
void AddPortsCommand(CommandSet& commands);
void AddInitCommand(CommandSet& commands);
void AddChangeModeCommand(CommandSet& commands);
void AddSendCommand(CommandSet& commands);
void AddReadCommand(CommandSet& commands);
void AddFirmwareCommand(CommandSet& commands);
void AddDlFirmwareCommand(CommandSet& commands);
void AddCrcCommand(CommandSet& commands);
void AddCrcTestCommand(CommandSet& commands);
void AddFontsCommand(CommandSet& commands);
void AddFontCommand(CommandSet& commands);
void AddTableCommand(CommandSet& commands);
void AddRawCommand(CommandSet& commands);
void AddRadioCommand(CommandSet& commands);
void AddRunCommand(CommandSet& commands);
void AddDashboardCommand(CommandSet& commands);

void AddAllCommands(CommandSet& commands);

}  // namespace zelt::cli
