#include "usb_registry_discovery.h"

#include <cstdio>

#include "ascii_case.h"

namespace zelt {

std::string ControlSetKey(long long controlSet) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "SYSTEM\\ControlSet%03lld", controlSet);
  return buffer;
}

std::string FindUsbPrinterPathInRegistry(const Registry& registry, const UsbVendorIds& vendorIds) {
  long long controlSet = 1;
  if (registry.KeyExists("SYSTEM\\Select")) {
    controlSet = ReadRegistryInteger(registry, "SYSTEM\\Select", "Current");
  }
  const std::string base = ControlSetKey(controlSet) + kUsbPrinterClass;
  if (!registry.KeyExists(base)) return {};

  const std::string first = "VID_" + UpperCase(vendorIds.first);
  const std::string second = "VID_" + UpperCase(vendorIds.second);
  for (const std::string& name : registry.SubKeyNames(base)) {
    const std::string upper = UpperCase(name);
    if (upper.find(first) == std::string::npos && upper.find(second) == std::string::npos) {
      continue;
    }
    const std::string control = base + "\\" + name + "\\#\\Control";
    if (!registry.KeyExists(control)) continue;
    if (!registry.Value(control, "Linked")) continue;
    if (ReadRegistryInteger(registry, control, "Linked") != 1) continue;

    const std::string interfaceKey = base + "\\" + name + "\\#";
    if (!registry.KeyExists(interfaceKey)) continue;
    const std::string link = ReadRegistryString(registry, interfaceKey, "SymbolicLink");
    // Drop the object-namespace prefix ("\??\" or "\\?\") for the Win32 form.
    return "\\\\?\\" + (link.size() > 4 ? link.substr(4) : std::string());
  }
  return {};
}

}  // namespace zelt
