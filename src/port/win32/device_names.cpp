/*
 * Derives a device's traits and the name to open from its spelling; the settings can redirect only
 * LPT1 and serial port names.
 */
#include "port/win32/device_names.h"

#include "port/port_entries.h"
#include "util/ascii_case.h"

namespace zelt {

DeviceTraits Win32TraitsOfName(const std::string& deviceName) {
  const std::string upper = UpperCase(deviceName);
  DeviceTraits traits;
  // The size test comes first because compare throws when the name has fewer than four characters.
  traits.usb = upper.size() >= 7 && upper.compare(4, 3, "USB") == 0;
  traits.parallel = upper.rfind("LPT", 0) == 0;
  // Tested on the name as given, not on the upper-case copy: "COM1" waits, "com1" does not.
  traits.waitsForClearToSend = !deviceName.empty() && deviceName[0] == 'C';
  return traits;
}

ResolvedDevice Win32ResolveDevice(const std::string& deviceName, const Settings& settings) {
  const std::string upper = UpperCase(deviceName);
  if (upper != "LPT1" && SerialPortNumber(upper) == 0)
    return ResolvedDevice{deviceName, PortDeviceSource::Discovered, {}};
  return ResolvePortDevice(upper, settings, [&] {
    return ResolvedDevice{deviceName, PortDeviceSource::Default, {}};
  });
}

std::string Win32CreateFileName(const std::string& deviceName, const Settings& settings) {
  std::string name = Win32ResolveDevice(deviceName, settings).device;
  if (SerialPortNumber(UpperCase(name)) >= 10) name = "\\\\.\\" + name;
  return name;
}

}  // namespace zelt
