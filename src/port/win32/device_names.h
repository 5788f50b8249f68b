#pragma once

#include <optional>
#include <string>

#include "os_port.h"
#include "settings.h"

namespace zelt {

// How the link treats a device on Windows, decided by the letters of its name alone:
// characters 5 to 7 "USB" (a "\\?\USB#..." path), a name beginning "LPT", and a name
// beginning with a capital "C" (the serial ports) waiting for clear-to-send.
DeviceTraits Win32TraitsOfName(const std::string& deviceName);

// The device an entry ("USB", "LPT1", "COM3") is set to by ZELT_PORT_<ENTRY>, else by
// [ports] of the settings; nullopt when neither names one.
std::optional<std::string> Win32PortOverride(const std::string& entry, const Settings& settings);

// What CreateFileA gets for a device name: the override of its entry when there is
// one, else the name; "COMn" with n of 10 or more in the "\\.\COMn" form, the only
// form in which Windows opens those ports.
std::string Win32CreateFileName(const std::string& deviceName, const Settings& settings);

}  // namespace zelt
