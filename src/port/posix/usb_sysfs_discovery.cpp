/*
 * Finds USB printers by reading sysfs, so no printer node is opened. ListUsblpPrinters collects
 * the lpN entries with their ids, FindUsblpPrinterPath takes the first match from that list, and
 * NoUsbPrinterText lists again to name what is there instead. Nothing is kept between calls, so a
 * printer plugged in after the search can already appear in the failure text.
 */
#include "port/posix/usb_sysfs_discovery.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "port/posix/natural_order.h"
#include "util/ascii_case.h"

namespace zelt {
namespace {

namespace fs = std::filesystem;

// The usbmisc class also holds devices of other drivers, such as hiddev0. lp0 and lp12 pass; a
// bare lp and lp0a do not.
bool IsUsblpName(const std::string& name) {
  return name.size() > 2 && name.compare(0, 2, "lp") == 0 &&
         std::all_of(name.begin() + 2, name.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string ReadFirstLine(const fs::path& file) {
  std::ifstream in(file);
  // A file that cannot be opened leaves the line empty, which callers take as an unknown id.
  std::string line;
  std::getline(in, line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())) != 0) line.pop_back();
  return line;
}

// The USB device of a usbmisc class entry: its `device` link names the printer's USB
// interface, and the USB device that carries idVendor is that interface's parent.
std::optional<fs::path> UsbDeviceFolder(const fs::path& classEntry, const fs::path& sysRoot) {
  std::error_code error;
  // The link has to be resolved first: parent_path works on the text of the path, and from the
  // class entry it would climb through the class folders instead of the device tree.
  fs::path folder = fs::canonical(classEntry / "device", error);
  if (error) return std::nullopt;
  // Made canonical as well, because the loop compares paths as text and a root reached through a
  // link would not be recognised.
  const fs::path root = fs::canonical(sysRoot, error);
  if (error) return std::nullopt;
  // The interface folder is looked at first and its parent next. The climb ends after four folders
  // or at the root, so no idVendor outside the given tree is picked up.
  for (int depth = 0; depth < 4 && folder != root && folder.has_relative_path(); ++depth) {
    if (fs::exists(folder / "idVendor", error)) return folder;
    folder = folder.parent_path();
  }
  return std::nullopt;
}

// Expects vendorId in upper case already, since the configured ids alone are converted here. An
// unknown id does not match even if a configured one is empty.
bool VendorMatches(const std::string& vendorId, const UsbVendorIds& vendorIds) {
  return !vendorId.empty() &&
         (vendorId == UpperCase(vendorIds.first) || vendorId == UpperCase(vendorIds.second));
}

fs::path UsbmiscFolder(const std::string& sysRoot) { return fs::path(sysRoot) / "class" / "usbmisc"; }

}  // namespace

std::vector<ListedUsbPrinter> ListUsblpPrinters(const std::string& sysRoot, const std::string& devRoot,
                                                const UsbVendorIds& vendorIds) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(UsbmiscFolder(sysRoot), error)) {
    const std::string name = entry.path().filename().string();
    if (IsUsblpName(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), NaturalLess);

  std::vector<ListedUsbPrinter> printers;
  for (const std::string& name : names) {
    ListedUsbPrinter printer;
    // Composed from the name without a check that the node exists.
    printer.node = (fs::path(devRoot) / "usb" / name).string();
    printer.name = name;
    // A printer whose USB device is not found stays in the list with empty ids, and so cannot
    // match.
    if (auto device = UsbDeviceFolder(UsbmiscFolder(sysRoot) / name, sysRoot)) {
      printer.vendorId = UpperCase(ReadFirstLine(*device / "idVendor"));
      printer.productId = UpperCase(ReadFirstLine(*device / "idProduct"));
    }
    printer.vendorMatches = VendorMatches(printer.vendorId, vendorIds);
    printers.push_back(printer);
  }
  return printers;
}

std::string FindUsblpPrinterPath(const std::string& sysRoot, const std::string& devRoot,
                                 const UsbVendorIds& vendorIds) {
  for (const ListedUsbPrinter& printer : ListUsblpPrinters(sysRoot, devRoot, vendorIds)) {
    // With a foreign lp0 and a matching lp1 this returns the node of lp1; with two matches the
    // lower number wins.
    if (printer.vendorMatches) return printer.node;
  }
  return {};
}

std::string NoUsbPrinterText(const std::string& sysRoot, const std::string& devRoot,
                             const UsbVendorIds& vendorIds) {
  std::string text = "no USB printer found: no usblp printer with vendor id " + UpperCase(vendorIds.first) +
                     " or " + UpperCase(vendorIds.second) + " under " + UsbmiscFolder(sysRoot).string();
  const auto others = ListUsblpPrinters(sysRoot, devRoot, vendorIds);
  if (others.empty()) return text + " (is it plugged in and is the usblp driver loaded?)";
  std::string found;
  for (const ListedUsbPrinter& printer : others) {
    if (!found.empty()) found += ", ";
    // A printer with vendor id 1A2B and an unreadable product id shows as "/dev/usb/lp0 1A2B:?".
    found += printer.node + " " + (printer.vendorId.empty() ? "?" : printer.vendorId) + ":" +
             (printer.productId.empty() ? "?" : printer.productId);
  }
  return text + " (other printers: " + found +
         "; set vendor_id_1 in [usb] of the settings file, or the device in [ports] USB or "
         "ZELT_PORT_USB)";
}

}  // namespace zelt
