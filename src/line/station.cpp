/*
 * Gives each printer a worker thread that waits for its device to appear, runs a job, then waits
 * for the device to go before starting over. RunStation starts these workers for the printers on
 * the board or, when scanning USB, for nodes as they turn up, and redraws until the stop request.
 * RunStationUntilStopped adds a thread that passes the request on to the board. The threads hold
 * the setup by reference, so it must outlive them.
 */
#include "line/station.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "line/network_presence.h"
#include "line/printer_presence.h"
#include "net/network_probe.h"
#include "net/tcp_device.h"
#include "port/port_device.h"

namespace zelt {
namespace {

constexpr auto kLookInterval = std::chrono::milliseconds(100);
// A node that just appeared may not have its final owner and mode yet.
constexpr auto kSettleTime = std::chrono::milliseconds(300);

bool IsSerialEntry(const std::string& entry) { return entry.rfind("COM", 0) == 0; }

// Waits until `condition` holds; false when the station is stopped first.
bool WaitUntil(const LineJob& job, const std::function<bool()>& condition) {
  // The stop is looked at before the condition, so it wins even when the condition already holds.
  while (!job.stopRequested()) {
    if (condition()) return true;
    job.board.RunClock().Sleep(kLookInterval);
  }
  return false;
}

void ServePrinter(const StationSetup& setup, std::size_t index) {
  const LineJob& job = setup.job;
  // Held by value: a USB scan can add printers to the board while this worker runs.
  const PrinterSpec spec = job.board.Spec(index);
  const Settings settings = SettingsForPrinter(job.settings, spec);

  // A network printer has no node: it is there while it accepts a connection.
  const auto chosen = ChosenPortDevice(spec.entry, settings);
  const std::string device = chosen ? chosen->device : std::string();
  NetworkPresence network([&] { return ProbeNetworkPrinter(device, settings.network).answers; },
                          job.board.RunClock());
  const bool onNetwork = IsTcpDevice(device);
  // Each look takes a fresh listing, and an entry missing from it counts as absent. A TCP device
  // skips the listing.
  const auto nodeExists = [&] {
    if (onNetwork) return network.Answers();
    for (const ListedPortEntry& entry : setup.listPorts(settings).entries) {
      if (entry.entry == spec.entry) return entry.exists;
    }
    return false;
  };
  const std::string openName = spec.entry == "USB" ? spec.device : spec.entry;
  // A COM entry whose device is a TCP address is handled as a network printer, not a serial one.
  PrinterPresence presence(
      nodeExists, [&] { return job.makeOsPort(settings); }, openName, IsSerialEntry(spec.entry) && !onNetwork,
      job.board.RunClock());
  while (!job.stopRequested()) {
    job.board.SetState(index, PrinterState::Absent);
    if (!WaitUntil(job, [&] { return presence.Appeared(); })) break;
    if (!presence.WatchesClearToSend()) job.board.RunClock().Sleep(kSettleTime);
    // The presence lets go before the job starts, as both use the same printer.
    presence.Release();
    // Any result but Stopped leads to the wait for the device to go, so a printer left in place
    // gets one job per appearance, even after a failure.
    if (RunPrinterJob(job, index) == PrinterState::Stopped) break;
    job.board.SetState(index, PrinterState::Leaving);
    if (!WaitUntil(job, [&] { return presence.Gone(); })) break;
  }
  presence.Release();
}

}  // namespace

std::string UnusableStationDevice(const std::vector<PrinterSpec>& printers, const Settings& settings,
                                  const std::function<PortListing(const Settings&)>& listPorts) {
  for (const PrinterSpec& printer : printers) {
    Settings own = settings;
    // The listing then describes this printer's own device. The change stays in the copy, so two
    // printers on one entry don't mix.
    if (!printer.device.empty()) own.runDevices[printer.entry] = printer.device;
    for (const ListedPortEntry& entry : listPorts(own).entries) {
      if (entry.entry != printer.entry || entry.unusable.empty()) continue;
      const std::string where = printer.origin.empty() ? std::string() : printer.origin + " ";
      return "The device of " + where + "'" + printer.label + "', " + entry.device + ", is " +
             entry.unusable +
             ": a station waits for a printer's device to appear, and this one never will; name the "
             "printer's device";
    }
  }
  return {};
}

void RunStationUntilStopped(const StationSetup& setup) {
  // Ctrl-C reaches the station through the same request its jobs watch.
  LineBoard& board = setup.job.board;
  // Both this loop and RunStation end on the job's stop request, so the join below has little to
  // wait for.
  std::thread watcher([&] {
    while (!setup.job.stopRequested()) setup.job.board.RunClock().Sleep(std::chrono::milliseconds(50));
    board.RequestStop();
  });
  RunStation(setup);
  watcher.join();
}

void RunStation(const StationSetup& setup) {
  const LineJob& job = setup.job;
  std::vector<std::thread> workers;
  const auto start = [&](std::size_t index) {
    workers.emplace_back([&setup, index] { ServePrinter(setup, index); });
  };
  // Nodes are not removed when a printer is unplugged: its worker is still waiting, and a second
  // one would compete with it for the node.
  std::map<std::string, std::size_t> usbNodes;
  if (!setup.scanUsb) {
    for (std::size_t i = 0; i < job.board.Size(); ++i) start(i);
  }
  while (!job.stopRequested()) {
    if (setup.scanUsb) {
      for (const ListedUsbPrinter& printer : setup.listPorts(job.settings).usbPrinters) {
        if (!printer.vendorMatches || !printer.present || usbNodes.count(printer.node) > 0) continue;
        // A printer without a name takes the last part of its node: "/dev/usb/lp0" is labelled
        // "USB-lp0".
        const std::string name =
            printer.name.empty() ? std::filesystem::path(printer.node).filename().string() : printer.name;
        const std::string label = "USB-" + name;
        const std::size_t index = job.board.Add({label, "USB", printer.node});
        usbNodes[printer.node] = index;
        start(index);
      }
    }
    if (setup.redraw) setup.redraw();
    job.board.RunClock().Sleep(std::chrono::milliseconds(200));
  }
  // The workers watch the same stop request, so each leaves its loop once its current look or job
  // returns.
  for (std::thread& worker : workers) worker.join();
}

}  // namespace zelt
