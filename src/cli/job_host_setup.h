#pragma once

#include "cli/cli_job_host.h"
#include "cli/cli_system.h"
#include "cli/console.h"
#include "cli/global_options.h"
#include "cli/progress_display.h"
#include "util/clock.h"

namespace zelt::cli {

// The bar only where a person watches standard error, and not when told to be quiet.
ProgressMode ProgressModeFor(const GlobalOptions& options, const Console& console);

// The settings of a run: the settings file with the command line's network time-outs
// over it, for a single run and a line alike.
Settings SettingsForRun(const GlobalOptions& options, const CliSystem& system);

// The host of one job on the entry of `options` (USB when it names none), with its
// clear-to-send wait and quietness; a single run and every printer of a line set it up alike.
CliJobHost MakeJobHost(const GlobalOptions& options, CliJobHost::OsPortFactory makeOsPort,
                       const Console& console, Clock& clock,
                       std::chrono::milliseconds countdownTick = std::chrono::seconds(1));

}  // namespace zelt::cli
