#pragma once

#include <optional>
#include <string>
#include <vector>

#include "port/port_code.h"

namespace zelt {

// One entry of the port list, as the window lists it.
struct PortEntry {
  std::string name;     // "USB", "LPT1", "COM1" ... the name settings and the command line use
  std::string caption;  // "USB", "LPT1", "COM1 115200" ... the text of the window's list
  PortCode code;
};

// USB, LPT1, COM1 .. COM8, in the window's order.
const std::vector<PortEntry>& PortEntries();

// The n of a serial device name "COMn" in upper case (up to six digits, "COM12" and
// beyond included), or 0 when the name is not one.
long SerialPortNumber(const std::string& upperName);

// The PortCode for an entry name or caption, in any case ("com3", "COM3 115200").
std::optional<PortCode> PortCodeForEntry(const std::string& nameOrCaption);

}  // namespace zelt
