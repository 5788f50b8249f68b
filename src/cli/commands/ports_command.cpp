/*
 * Registers the ports command, which takes one listing of the ports and prints it as three
 * sections. The same listing goes to each writer, so the sections agree with one another. The port
 * entries go further than the listing: network printers are probed while the rows are built, so
 * that section appears once the probes are done.
 */
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands/command_set.h"
#include "cli/exit_codes.h"
#include "net/network_probe.h"
#include "net/tcp_device.h"
#include "port/port_listing.h"
#include "util/text_table.h"

namespace zelt::cli {
namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string SourceText(const ListedPortEntry& entry) {
  switch (entry.source) {
    case PortDeviceSource::CommandLine: return "--device";
    case PortDeviceSource::Environment: return entry.sourceDetail;
    case PortDeviceSource::Settings:
      return entry.sourceDetail.empty() ? "settings" : "settings " + entry.sourceDetail;
    case PortDeviceSource::Default: return "default";
    case PortDeviceSource::Discovered: return "found under " + entry.sourceDetail;
    case PortDeviceSource::NotFound: return entry.note.empty() ? "no device found" : entry.note;
  }
  // Reached when source holds a value that has no case above. Without it such a value would run
  // off the end of a function that must return a string.
  return {};
}

std::string PresenceText(const ListedPortEntry& entry) {
  // A reason for being unusable wins over existence: a node that exists but cannot be used reads
  // "not usable (...)", not "yes".
  if (!entry.unusable.empty()) return "not usable (" + entry.unusable + ")";
  return entry.exists ? "yes" : "no";
}

// A network printer is present when it answers a connection now.
void WriteEntries(std::ostream& out, const PortListing& listing, const Settings& settings) {
  Rows rows = {{"ENTRY", "DEVICE", "PRESENT", "FROM"}};
  std::vector<std::string> notes;
  for (const ListedPortEntry& entry : listing.entries) {
    std::string present = PresenceText(entry);
    if (IsTcpDevice(entry.device)) {
      const NetworkProbe probe = ProbeNetworkPrinter(entry.device, settings.network);
      present = probe.answers ? "answers at " + probe.address : "no answer";
      // Collected here and printed below the table, which keeps the problem text out of the
      // columns.
      if (!probe.answers) notes.push_back(entry.entry + " (" + entry.device + "): " + probe.problem);
    }
    rows.push_back({entry.entry, entry.device.empty() ? "-" : entry.device, present, SourceText(entry)});
  }
  out << "Port entries:\n";
  WriteTable(out, rows, "  ");
  for (const std::string& note : notes) out << "  " << note << "\n";
}

void WriteUsbPrinters(std::ostream& out, const PortListing& listing) {
  out << "USB printers:\n";
  if (listing.usbPrinters.empty()) {
    out << "  none\n";
    return;
  }
  Rows rows;
  for (const ListedUsbPrinter& printer : listing.usbPrinters) {
    rows.push_back({printer.vendorId + ":" + printer.productId, printer.node,
                    printer.vendorMatches ? "the USB entry's vendor" : "another vendor"});
  }
  WriteTable(out, rows, "  ");
}

// Each device node once, followed by the stable names that point to it.
void WriteSerialDevices(std::ostream& out, const PortListing& listing) {
  out << "Serial devices:\n";
  Rows rows;
  // The nodes themselves come first. In a single pass, a link listed before its node would create
  // the node's row, and the node would then add a second one.
  for (const ListedSerialDevice& device : listing.serialDevices) {
    if (device.target.empty()) rows.push_back({device.path});
  }
  for (const ListedSerialDevice& device : listing.serialDevices) {
    if (device.target.empty()) continue;
    // With links a, b and c to one node, a fills the second cell of the node's row, b gets a row
    // with an empty first cell right below, and c is inserted at that same place, above b. A
    // target that was not listed itself gets its row from its first link.
    auto node =
        std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row[0] == device.target; });
    if (node == rows.end()) {
      rows.push_back({device.target, device.path});
    } else if (node->size() == 1) {
      node->push_back(device.path);
    } else {
      rows.insert(node + 1, {"", device.path});
    }
  }
  if (rows.empty()) {
    out << "  none\n";
    return;
  }
  WriteTable(out, rows, "  ");
}

}  // namespace

void AddPortsCommand(CommandSet& commands) {
  commands.Add("ports",
               "Lists the port entries with the device each opens now, the USB "
               "printers and the serial devices present",
               [](CommandEnv& env) {
                 const PortListing listing = ListPorts(env.settings);
                 std::ostream& out = env.console.out;
                 WriteEntries(out, listing, env.settings);
                 WriteUsbPrinters(out, listing);
                 WriteSerialDevices(out, listing);
                 out.flush();
                 return kExitDone;
               });
}

}  // namespace zelt::cli
