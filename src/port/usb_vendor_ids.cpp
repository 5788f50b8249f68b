/*
 * Hands out the two build-time vendor ids and checks an id's form, which accepts lower-case digits
 * too.
 */
#include "port/usb_vendor_ids.h"

#include <algorithm>
#include <cctype>

namespace zelt {

UsbVendorIds DefaultUsbVendorIds() { return {ZELT_USB_VENDOR_ID_1, ZELT_USB_VENDOR_ID_2}; }

bool IsVendorId(const std::string& text) {
  return text.size() == 4 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

}  // namespace zelt
