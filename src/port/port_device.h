#pragma once

#include <functional>
#include <optional>
#include <string>

#include "port/settings.h"

namespace zelt {

// Where the device of a port entry comes from.
enum class PortDeviceSource {
  CommandLine,  // given for this run (--device)
  Environment,  // ZELT_PORT_<ENTRY>
  Settings,     // [ports] of the settings file
  Default,      // the system's usual device for the entry
  Discovered,   // the USB printer found on the system
  NotFound,     // no device (no USB printer found)
};

// The device a port entry opens and where that came from.
struct ResolvedDevice {
  std::string device;
  PortDeviceSource source = PortDeviceSource::Default;
  std::string sourceDetail;  // "--device" (or "bench.txt:3"), the variable, the settings file, or where a
                             // search looked
};

// "ZELT_PORT_COM1" for "COM1".
std::string PortEnvironmentVariable(const std::string& entry);

// The device chosen for an entry ("USB", "LPT1", "COM3"): the run's device, then
// ZELT_PORT_<ENTRY>, then [ports] of the settings. An empty value counts as not set, so
// `ZELT_PORT_COM1= zelt-dl ...` falls through to the next source. nullopt: none chose one.
std::optional<ResolvedDevice> ChosenPortDevice(const std::string& entry, const Settings& settings);

// The chosen device, else the entry's own device; ownDevice is asked only then (for
// USB it is a search of the system).
ResolvedDevice ResolvePortDevice(const std::string& entry, const Settings& settings,
                                 const std::function<ResolvedDevice()>& ownDevice);

}  // namespace zelt
