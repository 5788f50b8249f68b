#pragma once

#include <string>

#include "port/port_device.h"

namespace zelt {

// "COM1 (/dev/ttyS0)": how failure texts name a port entry and its device.
std::string PortLabel(const std::string& entry, const std::string& device);

// One line saying why the entry's device did not open (errno `error`) and what to do.
// settingsPath is the settings file a device can be set in; a device given for the run
// (source CommandLine) is pointed back to where it was given: --device, or the printers
// file's line (sourceDetail "bench.txt:3").
std::string OpenFailureText(const std::string& entry, const std::string& device, int error,
                            const std::string& settingsPath,
                            PortDeviceSource source = PortDeviceSource::Default,
                            const std::string& sourceDetail = "--device");

}  // namespace zelt
