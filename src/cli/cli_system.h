#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "cli/console.h"
#include "cli/interrupt.h"
#include "port/os_port.h"
#include "port/port_listing.h"
#include "port/settings.h"
#include "util/clock.h"

namespace zelt::cli {

// Where a run of zelt-dl meets the system; tests put fakes in.
struct CliSystem {
  Console console;
  Clock& clock;
  std::function<std::unique_ptr<OsPort>(const Settings&)> makeOsPort;
  std::function<Settings()> loadSettings;
  InterruptWatch interrupt;  // empty: Ctrl-C is never caught
  // What the station looks at for printers coming and going; empty: the system's list.
  std::function<PortListing(const Settings&)> listPorts = {};
  // One tick of the DL firmware countdown (five of them). Only tests shorten it
  // (ZELT_TEST_COUNTDOWN_TICK_MS), so a printer that must not be switched off meanwhile
  // is never cut short.
  std::chrono::milliseconds countdownTick = std::chrono::seconds(1);
};

}  // namespace zelt::cli
