#pragma once

#include <optional>
#include <string>

#include "port/port_device.h"
#include "port/settings.h"

namespace zelt {

// The device a port entry opens and why.
struct MappedDevice {
  std::string entry;   // "LPT1", "COM3", "USB"
  std::string device;  // the path to open
  PortDeviceSource source = PortDeviceSource::Default;
  std::string sourceDetail;  // the variable or the settings file that named it
};

// The upper-case entry for "LPT1", "USB" or "COMn" (any n > 0, any case); empty for
// anything else (a device path).
std::string PortEntryOfName(const std::string& name);

// What OsPort::Open gets: "LPT1" and "COMn" map to the device chosen for them (see
// ResolvePortDevice) or to /dev/lp0 and /dev/ttyS(n-1); any other name is the USB
// printer's device path, opened as it is.
MappedDevice MapPortDevice(const std::string& name, const Settings& settings,
                           const std::string& devRoot = "/dev");

}  // namespace zelt
