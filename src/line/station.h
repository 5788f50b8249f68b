#pragma once

#include <functional>
#include <string>
#include <vector>

#include "line/line_worker.h"
#include "port/port_listing.h"

namespace zelt {

// The station's part of a run: the printers on the board, and for the USB entry
// without a device, every printer of the two vendor ids that appears.
struct StationSetup {
  const LineJob& job;
  bool scanUsb = false;  // the board's printers are only what appears on USB
  std::function<PortListing(const Settings&)> listPorts;
  std::function<void()> redraw;  // the live table, when there is one
};

// Why one of the printers can never appear (its device is a folder or a socket), or
// empty: such a station is refused before it starts instead of waiting for ever.
std::string UnusableStationDevice(const std::vector<PrinterSpec>& printers, const Settings& settings,
                                  const std::function<PortListing(const Settings&)>& listPorts);

// Serves the printers until Ctrl-C; returns when every worker has ended with its port
// closed.
void RunStation(const StationSetup& setup);
// The same, with the board's stop asked for once the job's stop request comes.
void RunStationUntilStopped(const StationSetup& setup);

}  // namespace zelt
