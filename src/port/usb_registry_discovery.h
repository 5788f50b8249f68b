#pragma once

#include <string>
#include <vector>

#include "port/port_listing.h"
#include "port/usb_vendor_ids.h"
#include "util/registry.h"

namespace zelt {

// The device-interface class of USB printers, under a control set's key.
inline constexpr const char* kUsbPrinterClass =
    "\\Control\\DeviceClasses\\{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

// The printer class key of the control set "SYSTEM\\Select" names current (1 when
// there is no Select key). Throws RegistryError when Current is not a number.
std::string CurrentUsbPrinterClassKey(const Registry& registry);

// The device path of the first linked USB printer interface whose key names one of the
// vendor ids, as Windows lists them under the printer device-interface class; empty
// when there is none.
std::string FindUsbPrinterPathInRegistry(const Registry& registry, const UsbVendorIds& vendorIds);

// Every USB printer interface of the class, linked (present) or not, matching the
// vendor ids or not, in registry order. A registry error ends the list where it happened.
std::vector<ListedUsbPrinter> ListUsbPrintersInRegistry(const Registry& registry,
                                                        const UsbVendorIds& vendorIds);

// "SYSTEM\\ControlSet001" for control set 1, "SYSTEM\\ControlSet012" for 12.
std::string ControlSetKey(long long controlSet);

}  // namespace zelt
