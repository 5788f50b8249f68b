/*
 * Registers the radio command, which passes a channel and a password to RunRadioJob. The password
 * comes from the option when it was given, else from the settings.
 */
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/commands/command_set.h"
#include "jobs/printer_jobs.h"
#include "transfer/radio_jobs.h"

namespace zelt::cli {

void AddRadioCommand(CommandSet& commands) {
  struct Args {
    int channel = 0;
    std::string password;
    CLI::Option* passwordOption = nullptr;
  };
  // The options write into these fields by reference, and the action's copy of the pointer keeps
  // them alive after this function returns.
  auto args = std::make_shared<Args>();
  CLI::App* radio = commands.Add(
      "radio", "A radio channel preset: the password, the channel and the module's parameters",
      [args](CommandEnv& env) {
        // passwordOption is still null when this lambda is made. It is set below, before the
        // action can run.
        return RunRadioJob(env.host, args->channel,
                           args->passwordOption->count() > 0 ? args->password : env.settings.radioPassword);
      });
  radio->add_option("--channel", args->channel, "0, 25 or 49")
      ->type_name("CHANNEL")
      ->required()
      ->check(CLI::IsMember({0, 25, 49}));
  // A malformed password given here is wrong usage; the message never repeats it.
  args->passwordOption =
      radio
          ->add_option("--password", args->password,
                       "The radio module's four-digit password, in place of [radio] password of "
                       "settings.ini")
          ->type_name("NNNN")
          ->check(CLI::Validator(
              [](const std::string& text) {
                // To CLI11 an empty string means the value is accepted.
                return IsRadioPassword(text) ? std::string()
                                             : std::string("the password must be four decimal digits");
              },
              ""));
}

}  // namespace zelt::cli
