#include "port/usb_registry_discovery.h"

#include <cstdio>
#include <string>
#include <vector>

#include "util/ascii_case.h"

namespace zelt {
namespace {

// Whether an interface key name ("##?#USB#VID_2D84&PID_0001#...") names one of the ids.
bool NamesVendor(const std::string& upperName, const UsbVendorIds& vendorIds) {
  return upperName.find("VID_" + UpperCase(vendorIds.first)) != std::string::npos ||
         upperName.find("VID_" + UpperCase(vendorIds.second)) != std::string::npos;
}

// The Win32 form of an interface's symbolic link: the object-namespace prefix ("\??\"
// or "\\?\") becomes "\\?\".
std::string Win32InterfacePath(const Registry& registry, const std::string& interfaceKey) {
  const std::string link = ReadRegistryString(registry, interfaceKey, "SymbolicLink");
  return "\\\\?\\" + (link.size() > 4 ? link.substr(4) : std::string());
}

// "VID_2D84&PID_0001" in an interface key name: the four digits after each tag.
std::string IdAfter(const std::string& upperName, const std::string& tag) {
  const auto at = upperName.find(tag);
  if (at == std::string::npos || upperName.size() < at + tag.size() + 4) return {};
  return upperName.substr(at + tag.size(), 4);
}

// The instance of "##?#USB#VID_2D84&PID_0001#A1B2C3#{28d...}" (the printer's serial
// number, or the name Windows made up for one without), the second field after "USB".
std::string InstanceOf(const std::string& keyName) {
  std::vector<std::string> fields(1);
  for (const char c : keyName) {
    if (c == '#') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  for (std::size_t i = 0; i + 2 < fields.size(); ++i) {
    if (UpperCase(fields[i]) == "USB") return fields[i + 2];
  }
  return {};
}

}  // namespace

std::string ControlSetKey(long long controlSet) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "SYSTEM\\ControlSet%03lld", controlSet);
  return buffer;
}

std::string CurrentUsbPrinterClassKey(const Registry& registry) {
  long long controlSet = 1;
  if (registry.KeyExists("SYSTEM\\Select")) {
    controlSet = ReadRegistryInteger(registry, "SYSTEM\\Select", "Current");
  }
  return ControlSetKey(controlSet) + kUsbPrinterClass;
}

std::string FindUsbPrinterPathInRegistry(const Registry& registry, const UsbVendorIds& vendorIds) {
  const std::string base = CurrentUsbPrinterClassKey(registry);
  if (!registry.KeyExists(base)) return {};

  for (const std::string& name : registry.SubKeyNames(base)) {
    if (!NamesVendor(UpperCase(name), vendorIds)) continue;
    const std::string control = base + "\\" + name + "\\#\\Control";
    if (!registry.KeyExists(control)) continue;
    if (!registry.Value(control, "Linked")) continue;
    if (ReadRegistryInteger(registry, control, "Linked") != 1) continue;

    const std::string interfaceKey = base + "\\" + name + "\\#";
    if (!registry.KeyExists(interfaceKey)) continue;
    return Win32InterfacePath(registry, interfaceKey);
  }
  return {};
}

std::vector<ListedUsbPrinter> ListUsbPrintersInRegistry(const Registry& registry,
                                                        const UsbVendorIds& vendorIds) {
  std::vector<ListedUsbPrinter> printers;
  try {
    const std::string base = CurrentUsbPrinterClassKey(registry);
    for (const std::string& name : registry.SubKeyNames(base)) {
      const std::string upper = UpperCase(name);
      ListedUsbPrinter printer;
      printer.node = Win32InterfacePath(registry, base + "\\" + name + "\\#");
      printer.name = InstanceOf(name);
      printer.vendorId = IdAfter(upper, "VID_");
      printer.productId = IdAfter(upper, "PID_");
      printer.vendorMatches = NamesVendor(upper, vendorIds);
      // Read leniently: a malformed flag is an interface not linked, not the list's end.
      const auto linked = registry.Value(base + "\\" + name + "\\#\\Control", "Linked");
      printer.present = linked && linked->type == RegistryValue::Type::Integer && linked->number == 1;
      printers.push_back(printer);
    }
  } catch (const RegistryError&) {
    // The USB entry's note says what is wrong with the registry.
  }
  return printers;
}

}  // namespace zelt
