#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/network_timeouts.h"
#include "port/usb_vendor_ids.h"

namespace zelt {

// A settings file that cannot be used; the message names the file, line and key.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One `key = value` line of a section another part of the program reads.
struct SettingsLine {
  std::string key;    // lower case
  std::string value;  // a value quoted as a whole without its quotes and escapes
  int line = 0;
};

// settings.ini: [ports] entry = device, [usb] the two vendor ids, [radio] password,
// [network] the time-outs of network printers, [line] what the production line's window
// last chose (the window writes and reads it).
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
  std::vector<SettingsLine> productionLine;  // [line], in the file's order
};

// The file named by ZELT_CONFIG, else the user's configuration folder's settings.ini.
std::string SettingsFilePath();

Settings ParseSettings(const std::string& text, const std::string& sourcePath);
Settings LoadSettingsFile(const std::string& path);
Settings LoadSettings();

}  // namespace zelt
