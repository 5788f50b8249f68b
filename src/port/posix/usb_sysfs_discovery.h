#pragma once

#include <string>
#include <vector>

#include "port/port_listing.h"
#include "port/usb_vendor_ids.h"

namespace zelt {

// The usblp printers under <sysRoot>/class/usbmisc (lp0, lp1 ... in number order), each
// with its node <devRoot>/usb/lpN and the vendor and product ids of its USB device.
std::vector<ListedUsbPrinter> ListUsblpPrinters(const std::string& sysRoot, const std::string& devRoot,
                                                const UsbVendorIds& vendorIds);

// The node of the first usblp printer whose vendor id is one of vendorIds; empty when
// there is none.
std::string FindUsblpPrinterPath(const std::string& sysRoot, const std::string& devRoot,
                                 const UsbVendorIds& vendorIds);

// Why FindUsblpPrinterPath found nothing, in one line.
std::string NoUsbPrinterText(const std::string& sysRoot, const std::string& devRoot,
                             const UsbVendorIds& vendorIds);

}  // namespace zelt
