#pragma once

#include <map>
#include <stdexcept>
#include <string>

#include "net/network_timeouts.h"
#include "port/usb_vendor_ids.h"

namespace zelt {

// A settings file that cannot be used; the message names the file, line and key.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// settings.ini: [ports] entry = device, [usb] the two vendor ids, [radio] password,
// [network] the time-outs of network printers.
// Nothing is required; a missing file means defaults.
struct Settings {
  std::string sourcePath;                          // the file read; empty when none was
  std::map<std::string, std::string> portDevices;  // upper-case entry ("COM1") -> device
  // Devices for this run only (the command line's --device); they come before the
  // environment and the file.
  std::map<std::string, std::string> runDevices;
  // Where a run device was given when not with --device ("bench.txt:3"), for messages.
  std::map<std::string, std::string> runDeviceOrigins;
  UsbVendorIds usbVendorIds = DefaultUsbVendorIds();
  std::string radioPassword;  // empty: not set (the radio presets refuse to run)
  NetworkTimeouts network;
};

// The file named by ZELT_CONFIG, else the user's configuration folder's settings.ini.
std::string SettingsFilePath();

Settings ParseSettings(const std::string& text, const std::string& sourcePath);
Settings LoadSettingsFile(const std::string& path);
Settings LoadSettings();

}  // namespace zelt
