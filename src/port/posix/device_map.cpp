#include "device_map.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "ascii_case.h"

namespace zelt {
namespace {

// The n of "COMn", or 0 when the name is not one.
long SerialNumber(const std::string& upperName) {
  if (upperName.size() < 4 || upperName.compare(0, 3, "COM") != 0) return 0;
  const std::string digits = upperName.substr(3);
  if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) {
        return std::isdigit(c) != 0;
      })) {
    return 0;
  }
  return std::stol(digits);
}

}  // namespace

std::string PortEnvironmentVariable(const std::string& entry) { return "ZELT_PORT_" + entry; }

std::string PortEntryOfName(const std::string& name) {
  const std::string upper = UpperCase(name);
  if (upper == "LPT1" || upper == "USB" || SerialNumber(upper) > 0) return upper;
  return {};
}

std::optional<MappedDevice> PortDeviceOverride(const std::string& entry, const Settings& settings) {
  if (auto given = settings.runDevices.find(entry); given != settings.runDevices.end()) {
    return MappedDevice{entry, given->second, PortDeviceSource::CommandLine, "--device"};
  }
  const std::string variable = PortEnvironmentVariable(entry);
  if (const char* value = std::getenv(variable.c_str()); value != nullptr && *value != '\0') {
    return MappedDevice{entry, value, PortDeviceSource::Environment, variable};
  }
  if (auto found = settings.portDevices.find(entry); found != settings.portDevices.end()) {
    return MappedDevice{entry, found->second, PortDeviceSource::Settings, settings.sourcePath};
  }
  return std::nullopt;
}

MappedDevice MapPortDevice(const std::string& name, const Settings& settings,
                           const std::string& devRoot) {
  const std::string entry = PortEntryOfName(name);
  if (entry.empty() || entry == "USB") {
    return MappedDevice{"USB", name, PortDeviceSource::Discovered, {}};
  }
  if (auto chosen = PortDeviceOverride(entry, settings)) return *chosen;
  if (entry == "LPT1") return MappedDevice{entry, devRoot + "/lp0", PortDeviceSource::Default, {}};
  return MappedDevice{entry, devRoot + "/ttyS" + std::to_string(SerialNumber(entry) - 1),
                      PortDeviceSource::Default, {}};
}

}  // namespace zelt
