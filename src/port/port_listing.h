#pragma once

#include <string>
#include <vector>

#include "port/port_code.h"
#include "port/port_device.h"
#include "port/settings.h"

namespace zelt {

// One entry of the port list with the device it opens now.
struct ListedPortEntry {
  std::string entry;  // "USB", "LPT1", "COM1" ...
  PortCode code = -1;
  std::string device;  // empty when none was found
  PortDeviceSource source = PortDeviceSource::NotFound;
  std::string sourceDetail;  // the variable, the settings file or where the search looked
  bool exists = false;       // the device is present on the system now
  std::string unusable;      // why a device that is present cannot be opened (a folder)
  std::string note;          // why there is no device, when there is none
};

// A USB printer the system knows, matching the vendor ids or not.
struct ListedUsbPrinter {
  std::string node;       // the device to open ("/dev/usb/lp0")
  std::string name;       // short, for a row of its own: "lp0", or a Windows instance ("A1B2C3")
  std::string vendorId;   // four upper-case hexadecimal digits
  std::string productId;  // four upper-case hexadecimal digits
  bool vendorMatches = false;
  // Plugged in now. Windows keeps the interface of every printer it has seen and marks
  // the plugged-in ones linked; a Linux node exists only while the printer is there.
  bool present = true;
};

// A serial device present on the system; target is set for a link (by-id name).
struct ListedSerialDevice {
  std::string path;
  std::string target;
};

struct PortListing {
  std::vector<ListedPortEntry> entries;  // in the window's order
  std::vector<ListedUsbPrinter> usbPrinters;
  std::vector<ListedSerialDevice> serialDevices;
};

// What the port list means on this system right now.
PortListing ListPorts(const Settings& settings);

}  // namespace zelt
