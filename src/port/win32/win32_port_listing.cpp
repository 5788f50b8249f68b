#include "port/port_listing.h"

#include <windows.h>

#include "port/port_entries.h"
#include "port/usb_registry_discovery.h"
#include "port/win32/device_names.h"
#include "util/ascii_case.h"
#include "util/win32/win32_registry.h"

namespace zelt {
namespace {

// "COM12" of "\\.\COM12", "USB#..." of "\\?\USB#...": the DOS device name.
std::string WithoutPrefix(const std::string& name) {
  if (name.rfind("\\\\.\\", 0) == 0 || name.rfind("\\\\?\\", 0) == 0) return name.substr(4);
  return name;
}

// Whether the object manager knows the device: "COM3" and "\\.\COM12" through their
// DOS device name, "\\?\USB#..." through the symbolic link its interface registered.
bool DeviceExists(const std::string& name) {
  if (name.empty()) return false;
  char target[1024];
  return QueryDosDeviceA(WithoutPrefix(name).c_str(), target, sizeof target) != 0;
}

// A USB printer's path is there while its interface is linked: Windows keeps the keys
// of every printer it has seen. Any other device by its name.
bool UsbDeviceExists(const std::string& device, const std::vector<ListedUsbPrinter>& printers) {
  const std::string bare = UpperCase(WithoutPrefix(device));
  for (const ListedUsbPrinter& printer : printers) {
    if (UpperCase(WithoutPrefix(printer.node)) == bare) return printer.present;
  }
  return DeviceExists(device);
}

// A serial port is there while its driver lists it (a USB-serial adapter that is
// plugged in), or while the object manager knows its name.
bool NamedDeviceExists(const std::string& device, const std::vector<ListedSerialDevice>& serialDevices) {
  const std::string bare = UpperCase(WithoutPrefix(device));
  for (const ListedSerialDevice& serial : serialDevices) {
    if (UpperCase(serial.path) == bare) return true;
  }
  return DeviceExists(device);
}

ListedPortEntry ListUsbEntry(const PortEntry& entry, const Settings& settings, const Registry& registry,
                             const std::vector<ListedUsbPrinter>& printers) {
  ListedPortEntry listed{entry.name, entry.code, {}, PortDeviceSource::NotFound, {}, false, {}, {}};
  const ResolvedDevice resolved = ResolvePortDevice(entry.name, settings, [&] {
    ResolvedDevice found{{}, PortDeviceSource::NotFound, {}};
    try {
      found.sourceDetail = "HKEY_LOCAL_MACHINE\\" + CurrentUsbPrinterClassKey(registry);
      found.device = FindUsbPrinterPathInRegistry(registry, settings.usbVendorIds);
      if (found.device.empty()) {
        listed.note = "no linked USB printer with vendor id " + settings.usbVendorIds.first + " or " +
                      settings.usbVendorIds.second;
      } else {
        found.source = PortDeviceSource::Discovered;
      }
    } catch (const RegistryError& error) {
      listed.note = error.what();
    }
    return found;
  });
  listed.device = resolved.device;
  listed.source = resolved.source;
  listed.sourceDetail = resolved.sourceDetail;
  listed.exists = UsbDeviceExists(listed.device, printers);
  return listed;
}

ListedPortEntry ListNamedEntry(const PortEntry& entry, const Settings& settings,
                               const std::vector<ListedSerialDevice>& serialDevices) {
  const ResolvedDevice resolved = Win32ResolveDevice(entry.name, settings);
  ListedPortEntry listed{entry.name, entry.code, {}, resolved.source, resolved.sourceDetail, false, {}, {}};
  listed.device = Win32CreateFileName(entry.name, settings);
  listed.exists = NamedDeviceExists(listed.device, serialDevices);
  return listed;
}

// The serial ports the drivers announce: value data "COM3", value name the kernel device.
std::vector<ListedSerialDevice> ListSerialDevices(const Registry& registry) {
  constexpr const char* kSerialMap = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
  std::vector<ListedSerialDevice> devices;
  for (const std::string& name : registry.ValueNames(kSerialMap)) {
    const auto value = registry.Value(kSerialMap, name);
    if (!value || value->type != RegistryValue::Type::String) continue;
    devices.push_back({value->text, name});
  }
  return devices;
}

}  // namespace

PortListing ListPorts(const Settings& settings) {
  const Win32Registry registry;
  PortListing listing;
  listing.usbPrinters = ListUsbPrintersInRegistry(registry, settings.usbVendorIds);
  listing.serialDevices = ListSerialDevices(registry);
  for (const PortEntry& entry : PortEntries()) {
    listing.entries.push_back(entry.code == kPortUsb
                                  ? ListUsbEntry(entry, settings, registry, listing.usbPrinters)
                                  : ListNamedEntry(entry, settings, listing.serialDevices));
  }
  return listing;
}

}  // namespace zelt
