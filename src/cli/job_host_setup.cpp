/*
 * Derives from the global options what a run needs before its job starts: how progress is shown,
 * the settings and the job host.
 */
#include "cli/job_host_setup.h"

#include <chrono>
#include <utility>

#include "port/port_entries.h"

namespace zelt::cli {

// JSON is decided first, so neither --quiet nor a redirected standard error turns it off.
ProgressMode ProgressModeFor(const GlobalOptions& options, const Console& console) {
  if (options.progress == "json") return ProgressMode::Json;
  if (options.progress == "bar" && console.errorIsTerminal && !options.quiet) return ProgressMode::Bar;
  return ProgressMode::None;
}

Settings SettingsForRun(const GlobalOptions& options, const CliSystem& system) {
  Settings settings = system.loadSettings();
  ApplyNetworkOptions(options.network, settings);
  return settings;
}

// The clear-to-send wait is cut to whole milliseconds: 2.5 seconds become 2500, 0.0015 become 1.
CliJobHost MakeJobHost(const GlobalOptions& options, CliJobHost::OsPortFactory makeOsPort,
                       const Console& console, Clock& clock, std::chrono::milliseconds countdownTick) {
  // Made in place: the host hands its own address to the link.
  return CliJobHost(PortCodeForEntry(options.portEntry).value_or(kPortUsb), std::move(makeOsPort), console,
                    clock,
                    std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::duration<double>(options.ctsTimeoutSeconds)),
                    options.quiet, countdownTick);
}

}  // namespace zelt::cli
