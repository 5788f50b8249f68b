#pragma once

#include <string>

namespace zelt {

// What can be told of a port's device that is there, without opening it: whether this
// user may write to it and whether it can take a serial line's settings.
struct DeviceCheck {
  std::string problem;  // why a real run cannot use the device; empty when none was found
  std::string unknown;  // what only a real run's open can tell; empty when all was checked
};

// `takesLineSettings`: the entry sets baud rate and framing (a serial entry but COM7),
// which only a terminal, a character device, can take.
DeviceCheck CheckDeviceWithoutOpening(const std::string& device, bool takesLineSettings);

}  // namespace zelt
