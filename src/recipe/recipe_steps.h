#pragma once

#include <string>

#include "jobs/job_run_host.h"
#include "port/settings.h"
#include "recipe/recipe.h"

namespace zelt::recipe {

// What the recipe asks of this machine beyond its own file, checked before any port
// opens: each font step's font (installed, or a file the printer's header can name)
// and, for a radio step, the settings' password. Empty when the recipe can run; else
// the problem, naming the recipe's file, line and key. A font step given by its file
// gets its entry name (`FontFile::entryName`) here, read from the pinned bytes.
std::string RecipeSystemProblem(Recipe& recipe, const Settings& settings);

// How often a step that sent nothing is tried again, and the wait before the first
// retry (doubled before each next one, at most kMaxRetryDelaySeconds).
struct RecipeRetries {
  int retries = 0;
  double delaySeconds = 5;
};
inline constexpr int kMaxRetries = 100;
inline constexpr double kMaxRetryDelaySeconds = 60;

// Walks the steps on the printer of `host`, each with the job its command runs, the
// files served from the recipe's copies. Ctrl-C ends the recipe at the step it hit
// (exit 1), even when that step's job had already gone out whole. A step that failed before its first byte
// went out (the port did not open, no clear-to-send, a network printer that refused) is tried again as
// `retries` allows; one that failed after bytes went out is not resent (the printer may hold half an image).
// Stops at the first step that fails and returns its exit status; 0 when every step went through.
// `radioPassword`: the radio module's, for a radio step.
int RunRecipeSteps(JobRunHost& host, const Recipe& recipe, const RecipeRetries& retries,
                   const std::string& radioPassword);

}  // namespace zelt::recipe
