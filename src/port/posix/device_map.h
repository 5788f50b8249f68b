#pragma once

#include <optional>
#include <string>

#include "port_listing.h"
#include "settings.h"

namespace zelt {

// The device a port entry opens and why.
struct MappedDevice {
  std::string entry;   // "LPT1", "COM3", "USB"
  std::string device;  // the path to open
  PortDeviceSource source = PortDeviceSource::Default;
  std::string sourceDetail;  // the variable or the settings file that named it
};

// "ZELT_PORT_COM1" for "COM1".
std::string PortEnvironmentVariable(const std::string& entry);

// The upper-case entry for "LPT1", "USB" or "COMn" (any n > 0, any case); empty for
// anything else (a device path).
std::string PortEntryOfName(const std::string& name);

// The device that ZELT_PORT_<ENTRY>, else [ports] of the settings, names for the entry.
std::optional<MappedDevice> PortDeviceOverride(const std::string& entry, const Settings& settings);

// What OsPort::Open gets: "LPT1" and "COMn" map to the override or to /dev/lp0 and
// /dev/ttyS(n-1); any other name is the USB printer's device path, opened as it is.
MappedDevice MapPortDevice(const std::string& name, const Settings& settings,
                           const std::string& devRoot = "/dev");

}  // namespace zelt
