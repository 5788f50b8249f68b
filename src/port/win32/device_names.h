#pragma once

#include <optional>
#include <string>

#include "port/os_port.h"
#include "port/port_device.h"
#include "port/settings.h"

namespace zelt {

// How the link treats a device on Windows, decided by the letters of its name alone:
// characters 5 to 7 "USB" (a "\\?\USB#..." path), a name beginning "LPT", and a name
// beginning with a capital "C" (the serial ports) waiting for clear-to-send.
DeviceTraits Win32TraitsOfName(const std::string& deviceName);

// The device an entry name ("LPT1", "COMn", any case) opens (see ResolvePortDevice; the
// entry's own device is its name); any other name (a USB device path) is kept as it is.
ResolvedDevice Win32ResolveDevice(const std::string& deviceName, const Settings& settings);

// What CreateFileW gets for a device name: the resolved device, "COMn" with n of 10 or
// more in the "\\.\COMn" form, the only form in which Windows opens those ports.
std::string Win32CreateFileName(const std::string& deviceName, const Settings& settings);

}  // namespace zelt
