/*
 * Collects a snapshot of the port entries, USB printers and serial devices by looking at the file
 * system, without opening a device. ListPortsUnder walks the entries in list order, sending USB to
 * a search and the others through MapPortDevice, then adds the two device lists. The directories
 * come in as roots, so the same code can run over another tree.
 */
#include "port_listing.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "device_map.h"
#include "natural_order.h"
#include "port_entries.h"
#include "posix_port_listing.h"
#include "usb_sysfs_discovery.h"

namespace zelt {
namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) {
  std::error_code error;
  // The error_code overload reports a path that cannot be looked at as absent instead of throwing.
  // Links are followed, so a dangling one counts as absent.
  return !path.empty() && fs::exists(path, error);
}

ListedPortEntry ListUsbEntry(const PortEntry& entry, const Settings& settings,
                             const SystemRoots& roots) {
  ListedPortEntry listed{entry.name, entry.code, {}, PortDeviceSource::NotFound, {}, false, {}};
  // A chosen device is listed even when it is absent, and no search is made; only exists tells the
  // difference.
  if (auto chosen = PortDeviceOverride(entry.name, settings)) {
    listed.device = chosen->device;
    listed.source = chosen->source;
    listed.sourceDetail = chosen->sourceDetail;
  } else {
    listed.device = FindUsblpPrinterPath(roots.sys, roots.dev, settings.usbVendorIds);
    // Set before the result is known, so a failed search also says where it looked. The source
    // then stays NotFound.
    listed.sourceDetail = (fs::path(roots.sys) / "class" / "usbmisc").string();
    if (listed.device.empty()) {
      listed.note = NoUsbPrinterText(roots.sys, roots.dev, settings.usbVendorIds);
    } else {
      listed.source = PortDeviceSource::Discovered;
    }
  }
  listed.exists = Exists(listed.device);
  return listed;
}

ListedPortEntry ListMappedEntry(const PortEntry& entry, const Settings& settings,
                                const SystemRoots& roots) {
  // Passing roots.dev keeps the default nodes under the same root as the rest of the listing.
  const MappedDevice mapped = MapPortDevice(entry.name, settings, roots.dev);
  return ListedPortEntry{entry.name,           entry.code,  mapped.device, mapped.source,
                         mapped.sourceDetail, Exists(mapped.device), {}};
}

// /dev/ttyUSB* and /dev/ttyACM* (USB serial adapters), then the stable names under
// /dev/serial/by-id with the node each one points to. Which /dev/ttyS* have hardware
// behind them cannot be told from their names, so those are left out.
std::vector<ListedSerialDevice> ListSerialDevices(const std::string& devRoot) {
  std::vector<std::string> nodes;
  std::error_code error;
  // With the error_code, a directory that cannot be opened gives an empty range rather than an
  // exception.
  for (const auto& entry : fs::directory_iterator(devRoot, error)) {
    const std::string name = entry.path().filename().string();
    // A search from position 0 can match only at the start of the name.
    if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) nodes.push_back(name);
  }
  // Directory order is unspecified; sorting puts ttyUSB9 before ttyUSB10, and ttyACM nodes ahead
  // of ttyUSB.
  std::sort(nodes.begin(), nodes.end(), NaturalLess);

  std::vector<ListedSerialDevice> devices;
  for (const std::string& name : nodes) devices.push_back({(fs::path(devRoot) / name).string(), {}});

  std::vector<fs::path> links;
  for (const auto& entry : fs::directory_iterator(fs::path(devRoot) / "serial" / "by-id", error)) {
    links.push_back(entry.path());
  }
  std::sort(links.begin(), links.end());
  for (const fs::path& link : links) {
    fs::path target = fs::read_symlink(link, error);
    // An entry that is no readable link stays in the list, with an empty target. Each read_symlink
    // call resets the error, so one failure does not affect the next link.
    if (error) {
      target.clear();
    } else if (target.is_relative()) {
      // Relative targets count from the link's own directory: "../../ttyUSB0" in /dev/serial/by-id
      // becomes /dev/ttyUSB0. This works on the text alone, so the node need not exist.
      target = (link.parent_path() / target).lexically_normal();
    }
    devices.push_back({link.string(), target.string()});
  }
  return devices;
}

}  // namespace

PortListing ListPortsUnder(const Settings& settings, const SystemRoots& roots) {
  PortListing listing;
  for (const PortEntry& entry : PortEntries()) {
    listing.entries.push_back(entry.code == kPortUsb ? ListUsbEntry(entry, settings, roots)
                                                     : ListMappedEntry(entry, settings, roots));
  }
  listing.usbPrinters = ListUsblpPrinters(roots.sys, roots.dev, settings.usbVendorIds);
  listing.serialDevices = ListSerialDevices(roots.dev);
  return listing;
}

PortListing ListPorts(const Settings& settings) { return ListPortsUnder(settings, SystemRoots{}); }

}  // namespace zelt
