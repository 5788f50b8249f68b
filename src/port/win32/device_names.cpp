#include "device_names.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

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

std::optional<std::string> Win32PortOverride(const std::string& entry, const Settings& settings) {
  const std::string variable = "ZELT_PORT_" + entry;
  if (const char* value = std::getenv(variable.c_str()); value != nullptr && *value != '\0') {
    return std::string(value);
  }
  if (auto found = settings.portDevices.find(entry); found != settings.portDevices.end()) {
    return found->second;
  }
  return std::nullopt;
}

std::string Win32CreateFileName(const std::string& deviceName, const Settings& settings) {
  std::string name = deviceName;
  const std::string upper = UpperCase(deviceName);
  if (upper == "LPT1" || SerialNumber(upper) > 0) {
    if (auto chosen = Win32PortOverride(upper, settings)) name = *chosen;
  }
  if (SerialNumber(UpperCase(name)) >= 10) name = "\\\\.\\" + name;
  return name;
}

}  // namespace zelt
