/*
 * Keeps the program's subcommands beside the code that serves them. Add registers a subcommand
 * with CLI11 and stores an entry for it; once the command line is parsed, the three lookups walk
 * the entries in the order added and go by the first whose subcommand was parsed.
 */
#include "cli/commands/command_set.h"

#include <CLI/CLI.hpp>

namespace zelt::cli {

CLI::App* CommandSet::Add(const std::string& name, const std::string& description, CommandAction action,
                          CommandCheck check, CommandInputs inputs) {
  CLI::App* subcommand = app_.add_subcommand(name, description);
  entries_.push_back({subcommand, std::move(action), std::move(check), std::move(inputs)});
  return subcommand;
}

// The pointer leads into entries_, so a later Add, which may reallocate the vector, would leave it
// dangling.
const CommandAction* CommandSet::Chosen() const {
  for (const Entry& entry : entries_) {
    if (entry.subcommand->parsed()) return &entry.action;
  }
  return nullptr;
}

const CommandCheck* CommandSet::ChosenCheck() const {
  for (const Entry& entry : entries_) {
    // An empty check becomes null, so a caller holding a pointer can call through it.
    if (entry.subcommand->parsed()) return entry.check ? &entry.check : nullptr;
  }
  return nullptr;
}

std::vector<std::string> CommandSet::ChosenInputs() const {
  for (const Entry& entry : entries_) {
    // The callback runs here rather than in Add, because the arguments it captured are filled by
    // parsing.
    if (entry.subcommand->parsed()) return entry.inputs ? entry.inputs() : std::vector<std::string>{};
  }
  return {};
}

void AddAllCommands(CommandSet& commands) {
  AddPortsCommand(commands);
  AddInitCommand(commands);
  AddChangeModeCommand(commands);
  AddSendCommand(commands);
  AddReadCommand(commands);
  AddFirmwareCommand(commands);
  AddDlFirmwareCommand(commands);
  AddCrcCommand(commands);
  AddCrcTestCommand(commands);
  AddFontsCommand(commands);
  AddFontCommand(commands);
  AddTableCommand(commands);
  AddRawCommand(commands);
  AddRadioCommand(commands);
  AddRunCommand(commands);
  AddDashboardCommand(commands);
}

}  // namespace zelt::cli
