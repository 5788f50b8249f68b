/*
 * Reports what each port entry would use and which printers and serial adapters are present,
 * without opening a device. ListPortsUnder resolves the entries with the same mapping and USB
 * search that PosixOsPort uses for a job, then adds the two hardware lists. A missing folder gives
 * an empty list, because the directory iterators are constructed with an error_code.
 */
#include "port/port_listing.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "port/port_entries.h"
#include "port/posix/device_map.h"
#include "port/posix/natural_order.h"
#include "port/posix/posix_port_listing.h"
#include "port/posix/usb_sysfs_discovery.h"

namespace zelt {
namespace {

namespace fs = std::filesystem;

// Whether the device is there, and why it cannot be opened as a port when it is there
// but is no device or file to write to.
void SetPresence(ListedPortEntry& listed) {
  std::error_code error;
  const fs::file_status status = listed.device.empty() ? fs::file_status{} : fs::status(listed.device, error);
  // A device that is absent leaves both fields alone: exists false with an empty unusable means
  // "not there", while a folder or socket gets a reason and still has exists false.
  if (listed.device.empty() || error || !fs::exists(status)) return;
  if (fs::is_directory(status)) {
    listed.unusable = "a folder";
  } else if (fs::is_socket(status)) {
    listed.unusable = "a socket";
  } else {
    listed.exists = true;
  }
}

ListedPortEntry ListEntry(const PortEntry& entry, const Settings& settings, const SystemRoots& roots) {
  ListedPortEntry listed{entry.name, entry.code, {}, PortDeviceSource::NotFound, {}, false, {}, {}};
  if (entry.code == kPortUsb) {
    // The note is written inside the search, so it is filled when the search ran and found
    // nothing, and stays empty for a USB device that was found.
    const ResolvedDevice resolved = ResolvePortDevice(entry.name, settings, [&] {
      const std::string found = FindUsblpPrinterPath(roots.sys, roots.dev, settings.usbVendorIds);
      if (found.empty()) listed.note = NoUsbPrinterText(roots.sys, roots.dev, settings.usbVendorIds);
      return ResolvedDevice{found, found.empty() ? PortDeviceSource::NotFound : PortDeviceSource::Discovered,
                            (fs::path(roots.sys) / "class" / "usbmisc").string()};
    });
    listed.device = resolved.device;
    listed.source = resolved.source;
    listed.sourceDetail = resolved.sourceDetail;
  } else {
    const MappedDevice mapped = MapPortDevice(entry.name, settings, roots.dev);
    listed.device = mapped.device;
    listed.source = mapped.source;
    listed.sourceDetail = mapped.sourceDetail;
  }
  SetPresence(listed);
  return listed;
}

// /dev/ttyUSB* and /dev/ttyACM* (USB serial adapters), then the stable names under
// /dev/serial/by-id with the node each one points to. Which /dev/ttyS* have hardware
// behind them cannot be told from their names, so those are left out.
std::vector<ListedSerialDevice> ListSerialDevices(const std::string& devRoot) {
  std::vector<std::string> nodes;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(devRoot, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) nodes.push_back(name);
  }
  // Natural order puts ttyUSB2 before ttyUSB10; plain string order would turn them round.
  std::sort(nodes.begin(), nodes.end(), NaturalLess);

  std::vector<ListedSerialDevice> devices;
  devices.reserve(nodes.size());
  for (const std::string& name : nodes) devices.push_back({(fs::path(devRoot) / name).string(), {}});

  std::vector<fs::path> links;
  for (const auto& entry : fs::directory_iterator(fs::path(devRoot) / "serial" / "by-id", error)) {
    links.push_back(entry.path());
  }
  std::sort(links.begin(), links.end());
  for (const fs::path& link : links) {
    // A successful call clears the error, so a failure left by the directory iterator or by an
    // earlier link does not spoil this one.
    fs::path target = fs::read_symlink(link, error);
    if (error) {
      // An entry that is no link, or cannot be read, is still listed, with an empty target.
      target.clear();
    } else if (target.is_relative()) {
      // Under /dev/serial/by-id a target of ../../ttyUSB0 becomes /dev/ttyUSB0. This works on the
      // text of the path alone, so a dangling link still shows where it points.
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
    listing.entries.push_back(ListEntry(entry, settings, roots));
  }
  // Printers with other vendor ids appear here too, though the search for the USB entry passes
  // over them.
  listing.usbPrinters = ListUsblpPrinters(roots.sys, roots.dev, settings.usbVendorIds);
  listing.serialDevices = ListSerialDevices(roots.dev);
  return listing;
}

PortListing ListPorts(const Settings& settings) { return ListPortsUnder(settings, SystemRoots{}); }

}  // namespace zelt
