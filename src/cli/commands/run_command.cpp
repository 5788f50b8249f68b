/*
 * Registers the run command, which works in stages that share one Args block. The preparation
 * callback loads the recipe, checks it against the settings and stores it; the action then runs
 * the stored recipe's steps on a printer. The action dereferences the recipe, so it needs a
 * preparation that returned kExitDone.
 */
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands/command_set.h"
#include "cli/exit_codes.h"
#include "cli/interrupt.h"
#include "recipe/recipe_parser.h"
#include "recipe/recipe_steps.h"
#include "util/decimal_seconds.h"

namespace zelt::cli {

void AddRunCommand(CommandSet& commands) {
  struct Args {
    std::string file;
    std::shared_ptr<const recipe::Recipe> recipe;  // read and checked once, shared by every printer
    recipe::RecipeRetries retries;
  };
  auto args = std::make_shared<Args>();
  CLI::App* run = commands.Add(
      "run",
      "A recipe: the steps of RECIPE (firmware, fonts, tables, commands, a radio preset) one after "
      "another on each printer; every file is checked against its SHA-256 before any port opens",
      [args](CommandEnv& env) {
        return recipe::RunRecipeSteps(env.host, *args->recipe, args->retries, env.settings.radioPassword);
      },
      [args](const Settings& settings, const InterruptWatch& interrupt, std::ostream& err) {
        // Loaded into a local, so that args->recipe stays null on the failing returns below.
        recipe::Recipe checked;
        try {
          checked = recipe::LoadRecipe(args->file, interrupt.requested);
        } catch (const recipe::RecipeError& error) {
          // The recipe itself cannot run: wrong usage, as a bad argument is.
          err << error.what() << std::endl;
          return kExitUsage;
        } catch (const Interrupted&) {
          err << "Interrupted while reading the recipe; nothing was sent" << std::endl;
          return kExitFailed;
        }
        // What this machine lacks (an installed font, the radio password) fails the run.
        if (const std::string problem = recipe::RecipeSystemProblem(checked, settings); !problem.empty()) {
          err << problem << std::endl;
          return kExitFailed;
        }
        // Const from here on, because the actions of several printers read the same object.
        args->recipe = std::make_shared<const recipe::Recipe>(std::move(checked));
        return kExitDone;
      },
      [args] {
        std::vector<std::string> inputs{args->file};
        // Without a loaded recipe the list holds the recipe file alone. With one, the pinned files
        // follow in step order, and a step whose File() is null adds nothing.
        if (args->recipe) {
          for (const recipe::RecipeStep& step : args->recipe->steps) {
            if (const recipe::PinnedFile* file = step.File()) inputs.push_back(file->path);
          }
        }
        return inputs;
      });
  run->add_option("RECIPE", args->file, "The recipe (TOML); its files are found beside it")->required();
  run->add_option("--retries", args->retries.retries,
                  "Tries again a step that failed before its first byte went out (the port did not "
                  "open, no clear-to-send, a network printer refused), up to N times (default 0)")
      ->type_name("N")
      ->check(CLI::Range(0, recipe::kMaxRetries));
  run->add_option("--retry-delay", args->retries.delaySeconds,
                  "Seconds before the first retry, doubled before each next one, at most 60 (default 5)")
      ->type_name("SECONDS")
      ->check(CLI::Validator(
          [](const std::string& text) {
            // The check sees the text before it is converted into delaySeconds. The limit is the
            // constant, but the message and the help text spell out 60, so a new limit means
            // changing them too.
            return ParseDecimalSeconds(text, recipe::kMaxRetryDelaySeconds)
                       ? std::string()
                       : "must be a number of seconds from 0 to 60";
          },
          ""));
}

}  // namespace zelt::cli
