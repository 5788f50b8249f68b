#pragma once

#include <string>

namespace zelt {

// The two USB vendor ids whose printers the "USB" entry picks, as four upper-case
// hexadecimal digits each. Defaults are set at build time; settings.ini can change them.
struct UsbVendorIds {
  std::string first;
  std::string second;
};

UsbVendorIds DefaultUsbVendorIds();

// True for exactly four hexadecimal digits.
bool IsVendorId(const std::string& text);

}  // namespace zelt
