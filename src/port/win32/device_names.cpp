#include "device_names.h"

#include <algorithm>
#include <cctype>

#include "ascii_case.h"

namespace zelt {
namespace {

// The n of "COMn" (upper-case), or 0 when the name is not one.
long SerialNumber(const std::string& upper) {
  if (upper.size() < 4 || upper.size() > 9 || upper.compare(0, 3, "COM") != 0) return 0;
  if (!std::all_of(upper.begin() + 3, upper.end(),
                   [](unsigned char c) { return std::isdigit(c) != 0; })) {
    return 0;
  }
  return std::stol(upper.substr(3));
}

}  // namespace

DeviceTraits Win32TraitsOfName(const std::string& deviceName) {
  const std::string upper = UpperCase(deviceName);
  DeviceTraits traits;
  traits.usb = upper.size() >= 7 && upper.compare(4, 3, "USB") == 0;
  traits.parallel = upper.rfind("LPT", 0) == 0;
  traits.waitsForClearToSend = !deviceName.empty() && deviceName[0] == 'C';
  return traits;
}

ResolvedDevice Win32ResolveDevice(const std::string& deviceName, const Settings& settings) {
  const std::string upper = UpperCase(deviceName);
  if (upper != "LPT1" && SerialNumber(upper) == 0) return ResolvedDevice{deviceName, PortDeviceSource::Discovered, {}};
  return ResolvePortDevice(upper, settings,
                           [&] { return ResolvedDevice{deviceName, PortDeviceSource::Default, {}}; });
}

std::string Win32CreateFileName(const std::string& deviceName, const Settings& settings) {
  std::string name = Win32ResolveDevice(deviceName, settings).device;
  if (SerialNumber(UpperCase(name)) >= 10) name = "\\\\.\\" + name;
  return name;
}

}  // namespace zelt
