/*
 * Picks the device of a port entry and records which source named it, so that messages can point
 * the user back there. ChosenPortDevice returns at the first source with a non-empty value;
 * ResolvePortDevice adds the fallback.
 */
#include "port/port_device.h"

#include <cstdlib>

namespace zelt {

std::string PortEnvironmentVariable(const std::string& entry) { return "ZELT_PORT_" + entry; }

std::optional<ResolvedDevice> ChosenPortDevice(const std::string& entry, const Settings& settings) {
  if (auto given = settings.runDevices.find(entry);
      given != settings.runDevices.end() && !given->second.empty()) {
    // Origins sit in a map of their own that may lack the entry; "--device" then stands in.
    const auto origin = settings.runDeviceOrigins.find(entry);
    return ResolvedDevice{given->second, PortDeviceSource::CommandLine,
                          origin == settings.runDeviceOrigins.end() ? "--device" : origin->second};
  }
  // The entry goes in unchanged, and POSIX variable names are case-sensitive: "com1" would ask for
  // ZELT_PORT_com1.
  const std::string variable = PortEnvironmentVariable(entry);
  if (const char* value = std::getenv(variable.c_str()); value != nullptr && *value != '\0') {
    return ResolvedDevice{value, PortDeviceSource::Environment, variable};
  }
  if (auto found = settings.portDevices.find(entry);
      found != settings.portDevices.end() && !found->second.empty()) {
    return ResolvedDevice{found->second, PortDeviceSource::Settings, settings.sourcePath};
  }
  return std::nullopt;
}

ResolvedDevice ResolvePortDevice(const std::string& entry, const Settings& settings,
                                 const std::function<ResolvedDevice()>& ownDevice) {
  // Returning here keeps a possibly slow search from running when a device was chosen.
  if (auto chosen = ChosenPortDevice(entry, settings)) return *chosen;
  return ownDevice();
}

}  // namespace zelt
